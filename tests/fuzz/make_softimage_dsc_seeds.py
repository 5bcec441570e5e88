#!/usr/bin/env python3
"""Writes the seeds of the `softimage_dsc` fuzz harness: scene descriptions
naming the elements the harness saves into its database (models x-box.1-0
with its child x-leg.1-0 and x-tri.1-0, material x-red.1-0, animation
x-box.1-0, camera x-Camera1.1-0 / x-cam_int1.1-0, spot light x-spot.1-0 and
its interest), written by tests/fixtures/softimage/dk_tool_dsc.py.

Usage: make_softimage_dsc_seeds.py [CORPUS_FOLDER]   (default: the corpus beside this script)"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "fixtures", "softimage"))
import dk_tool_dsc  # noqa: E402

MODELS = ["MODELS", [{"name": "x-box.1-0", "root": True}, {"name": "x-leg.1-0"}, {"name": "x-tri.1-0", "root": True}]]
CAMERAS = ["CAMERAS", [{"name": "x-Camera1.1-0"}, {"name": "x-cam_int1.1-0", "root": True}]]
LIGHTS = ["LIGHTS", [{"name": "x-spot.1-0", "root": True}, {"name": "x-spot.1-0"}]]
SCENE = {
    "elements": [["ANIMATION", [{"name": "x-box.1-0"}]], CAMERAS, LIGHTS, ["MATERIALS", [{"name": "x-red.1-0"}]],
                 MODELS, ["SETUP_SOFT", [{"name": "x.1-0"}]]],
    "relations": [["MODELS", "MODELS", [{"src": 1, "dst": 0, "id": 110}]],
                  ["MODELS", "MATERIALS", [{"src": 0, "dst": 0, "id": 300}]],
                  ["MODELS", "ANIMATION", [{"src": 0, "dst": 0, "id": 15000}]],
                  ["CAMERAS", "CAMERAS", [{"src": 0, "dst": 1, "id": 1110}]],
                  ["LIGHTS", "LIGHTS", [{"src": 1, "dst": 0, "id": 2110}]]],
    "environment": [["CAMERAS", [{"n": 0, "schem": [0, 0, 0], "wirecol": [0, 7], "display": [0, 0]},
                                 {"n": 1, "schem": [0, 0, 0], "wirecol": [0, 7], "display": [0, 0]}]],
                    ["MODELS", [{"n": 0, "schem": [0, 0, 0], "wirecol": [0, 7]},
                                {"n": 2, "schem": [0, 0, 0], "srt": [2, 1, 1, 0, 0, 90, 1, 2, 3]}]]],
    "playctrl": {"frame": [1, 100, 1, 1], "pause": 0, "rate": 25},
}


def seeds():
    yield "scene", SCENE
    yield "rate-zero", dict(SCENE, playctrl={"frame": [1, 100, 1, 1], "pause": 0, "rate": 0})
    yield "frames-wide", dict(SCENE, playctrl={"frame": [-32768, 32767, 0, 1], "pause": 0, "rate": 1})
    yield "lights-only", {"elements": [LIGHTS], "relations": [SCENE["relations"][4]]}
    yield "lying-count", {"elements": [["MODELS", {"nbelem": 2147483647,
                                                   "items": [{"name": "x-box.1-0", "root": True}]}], CAMERAS]}
    yield "missing", {"elements": [["MODELS", [{"name": "x-none.1-0", "root": True}, {"name": "x-box.1-0"}]],
                                   ["CAMERAS", [{"name": "x-none.1-0", "root": True}]],
                                   ["LIGHTS", [{"name": "x-none.1-0", "root": True}]]],
                      "relations": [["MODELS", "MODELS", [{"src": 1, "dst": 0, "id": 110},
                                                          {"src": 0, "dst": 1, "id": 110}]]]}


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "corpus", "softimage_dsc")
    os.makedirs(folder, exist_ok=True)
    for name, listing in seeds():
        with open(os.path.join(folder, "seed-" + name), "wb") as f:
            f.write(dk_tool_dsc.write(listing))
    text = dk_tool_dsc.write(SCENE)
    with open(os.path.join(folder, "seed-cut"), "wb") as f:
        f.write(text[:len(text) * 2 // 3])


if __name__ == "__main__":
    main()
