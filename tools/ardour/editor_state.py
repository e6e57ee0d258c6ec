#!/usr/bin/env python3
"""What tools/ardour-editor.sh reads from and writes into Ardour's files.

  editor_state.py value SESSION.ardour PORT
      prints the saved value of the VST 3 plug-in's parameter PORT (its port id)
  editor_state.py show-window SESSION.ardour
      marks the plug-in's window as open in the session's window state, at the screen's
      top left, so that the GUI opens it with the session
"""
import sys
import xml.etree.ElementTree as ET


def plugin_of(session_file):
    """The track holding the VST 3 plug-in, and the plug-in's processor."""
    root = ET.parse(session_file).getroot()
    for route in root.iter("Route"):
        for processor in route.iter("Processor"):
            if processor.get("type") == "vst3":
                return route, processor
    sys.exit(f"no VST 3 plug-in in {session_file}")


def value(session_file, port):
    _, processor = plugin_of(session_file)
    for p in processor.iter("Port"):
        if p.get("id") == port:
            print(p.get("value"))
            return
    sys.exit(f"no parameter {port} saved in {session_file}")


def show_window(session_file):
    route, processor = plugin_of(session_file)
    tree = ET.parse(session_file)
    root = tree.getroot()
    extra = root.find("Extra")
    if extra is None:
        extra = ET.SubElement(root, "Extra")
    ui = extra.find("UI")
    if ui is None:
        ui = ET.SubElement(extra, "UI")
    ET.SubElement(ui, "Window", {
        "name": f"P-{route.get('id')}-{processor.get('id')}", "visible": "1", "x-off": "0", "y-off": "0",
        "x-size": "580", "y-size": "784", "custom-ui": "1"})
    tree.write(session_file, encoding="UTF-8", xml_declaration=True)


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "value":
        value(sys.argv[2], sys.argv[3])
    elif len(sys.argv) == 3 and sys.argv[1] == "show-window":
        show_window(sys.argv[2])
    else:
        sys.exit(__doc__)
