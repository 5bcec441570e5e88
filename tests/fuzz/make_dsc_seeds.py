#!/usr/bin/env python3
"""Writes the seeds of the `si_dsc` fuzz harness: scene descriptions of the
harness's fixture database (alpha.1-0 with its child alpha_leg.1-0, red.1-0),
written by tests/fixtures/softimage/dk_tool_dsc.py.

Usage: make_dsc_seeds.py [CORPUS_FOLDER]   (default: the corpus beside this script)"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "fixtures", "softimage"))
import dk_tool_dsc  # noqa: E402

MODELS = ["MODELS", [{"name": "alpha.1-0", "root": True}, {"name": "alpha_leg.1-0"}, {"name": "beta.1-0", "root": True}]]
BALL = {
    "elements": [MODELS, ["MATERIALS", [{"name": "red.1-0"}]],
                 ["CAMERAS", [{"name": "cam.1-0"}, {"name": "cam_int.1-0", "root": True}]]],
    "relations": [["MODELS", "MODELS", [{"src": 1, "dst": 0, "id": 110}, {"src": 0, "dst": 2, "id": 220},
                                        {"src": 0, "dst": 1, "id": 111, "notact": True}]],
                  ["MODELS", "MATERIALS", [{"src": 0, "dst": 0, "id": 300}]],
                  ["CAMERAS", "CAMERAS", [{"src": 0, "dst": 1, "id": 1110}]]],
    "environment": [["MODELS", [{"n": 0, "schem": [1, 2, 3], "usr": True, "wirecol": [1, 2], "display": [1, 0],
                                 "srt": [1, 1, 1, 0, 0, 0, 0, 0, 0]}]],
                    ["CAMERAS", [{"n": 1, "schem": [4, 5, 0]}]]],
    "setup": "render.1-0",
}


def seeds():
    yield "ball", BALL
    yield "no-header", dict(BALL, version=None)
    yield "serial-246", {"elements": [MODELS], "relations": [["MODELS", "MODELS", [
        {"src": 0, "dst": 2, "id": 246, "reldata": "MATRIX 1 0 0 0 1 0 0 0 1",
         "subrel": [{"chap": "MODELS", "elem": 1}]}]]]}
    yield "twins", {"elements": [["SCENES", [{"name": "fuzz.1-0"}, {"name": "other.1-0"}, {"name": "other.1-0"}]],
                                 MODELS]}
    yield "lying-count", {"elements": [["MODELS", {"nbelem": 2147483647, "items": [{"name": "alpha.1-0", "root": True}]}]]}
    yield "expression", {"elements": [MODELS, ["EXPRESSIONS", [{"name": "ex.1-0", "root": True}]]],
                         "relations": [["MODELS", "EXPRESSIONS", [{"src": 0, "dst": 0, "id": 20010,
                                                                    "reldata": "FCVTYPE 8"}]]]}


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "corpus", "si_dsc")
    os.makedirs(folder, exist_ok=True)
    for name, listing in seeds():
        with open(os.path.join(folder, "seed-" + name), "wb") as f:
            f.write(dk_tool_dsc.write(listing))
    text = dk_tool_dsc.write(BALL)
    with open(os.path.join(folder, "seed-cut"), "wb") as f:
        f.write(text[:len(text) * 2 // 3])


if __name__ == "__main__":
    main()
