"""The launch scene as the build lays it out, read once from the build's own table (the
layout_facts tool, which $LAYOUT_FACTS names): the window's caption, the message boxes'
title, the scene's colours and every element's place, in logical pixels of the client area.

    layout = Layout.of_build()
    layout.centre("option", 3)            # (x, y)
    layout.rect("gate-bar", 9)            # (x, y, width, height)
    layout.colour("field")                # (0, 255, 0)
"""

import json
import os
import subprocess

from .core import fail

# Where the option buttons' style draws the circle that shows the choice: this far in from
# the left of the button's place, halfway down.
OPTION_CIRCLE_INSET = 7


class Layout:
    def __init__(self, facts):
        self.caption = facts["caption"]
        self.title = facts["title"]
        self.client = tuple(facts["client"])
        self._colours = {name: tuple(rgb) for name, rgb in facts["colours"].items()}
        self._elements = {(e["item"], e["index"]): e for e in facts["elements"]}

    @classmethod
    def of_build(cls):
        tool = os.environ.get("LAYOUT_FACTS")
        if not tool:
            fail("LAYOUT_FACTS names no layout_facts tool of the build")
        return cls(json.loads(subprocess.run([tool], stdout=subprocess.PIPE, check=True).stdout))

    def element(self, item, index=0):
        try:
            return self._elements[(item, index)]
        except KeyError:
            fail(f"no element {item} {index} in the layout")

    def rect(self, item, index=0):
        return tuple(self.element(item, index)["rect"])

    def centre(self, item, index=0):
        # A line's rectangle has no width; its centre is still on the line.
        x, y, width, height = self.rect(item, index)
        return x + width // 2, y + height // 2

    def caption_of(self, item, index=0):
        return self.element(item, index)["caption"]

    def colour(self, name):
        return self._colours[name]

    def option_circle(self, runner):
        x, _, _, _ = self.rect("option", runner)
        _, y = self.centre("option", runner)
        return x + OPTION_CIRCLE_INSET, y
