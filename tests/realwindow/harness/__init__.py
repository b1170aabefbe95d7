"""The real-window tests' harness: fixtures for the servers a player's desktop runs (an X
server, a window manager, a Wayland compositor, sound servers, a D-Bus session with its
accessibility bus), the built game started among them, and the player's eyes and hands. See
core.py for how a test is written."""
