#!/usr/bin/python3
"""Makes the small ONNX models the virtual-background tests load.

person.onnx: the blob names and shapes of a recurrent matting network, any
padded height and width. Its matte is a fixed function of the picture,
max(G - B, 0) (1 on green, 0 on blue and on the grey padding), and
each state output is its input plus one, so the states count the pictures
seen.

Broken models beside it: renamed-blob.onnx (out9 is called out9x),
wrong-state.onnx (out8 at half the size of in3), truncated.onnx (the person
model cut in half).

usage: make_background_models.py OUTPUT_FOLDER
"""
import os
import sys

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

STATES = [("in2", "out7", 16, 2), ("in3", "out8", 20, 4), ("in4", "out9", 40, 8), ("in5", "out10", 64, 16)]


def tensor(name, channels, div):
    h = "H" if div == 1 else "H%d" % div
    w = "W" if div == 1 else "W%d" % div
    return helper.make_tensor_value_info(name, TensorProto.FLOAT, [1, channels, h, w])


def make_model(rename=None, wrong_state=None):
    rename = rename or {}
    nodes = []
    inits = [
        numpy_helper.from_array(np.array([[[[0.0]], [[0.5]], [[-0.5]]]], dtype=np.float32), "matte_w"),
        numpy_helper.from_array(np.array([1.0], dtype=np.float32), "one"),
    ]
    # (in0 + in1) * (0, 0.5, -0.5) = G - B for the same picture on both.
    nodes.append(helper.make_node("Add", ["in0", "in1"], ["both"]))
    nodes.append(helper.make_node("Conv", ["both", "matte_w"], ["diff"], kernel_shape=[1, 1]))
    out1 = rename.get("out1", "out1")
    nodes.append(helper.make_node("Relu", ["diff"], [out1]))
    outputs = [helper.make_tensor_value_info(out1, TensorProto.FLOAT, [1, 1, "H", "W"])]
    for src, dst, channels, div in STATES:
        name = rename.get(dst, dst)
        if wrong_state == dst:
            nodes.append(helper.make_node("AveragePool", [src], [src + "_half"], kernel_shape=[2, 2],
                                          strides=[2, 2]))
            nodes.append(helper.make_node("Add", [src + "_half", "one"], [name]))
            outputs.append(tensor(name, channels, div * 2))
        else:
            nodes.append(helper.make_node("Add", [src, "one"], [name]))
            outputs.append(tensor(name, channels, div))
    inputs = [tensor("in0", 3, 1), tensor("in1", 3, 1)] + [tensor(s, c, d) for s, _, c, d in STATES]
    graph = helper.make_graph(nodes, "matting", inputs, outputs, inits)
    model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", 11)], producer_name="tests")
    model.ir_version = 7
    onnx.checker.check_model(model)
    return model


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    person = make_model().SerializeToString()
    with open(os.path.join(out, "person.onnx"), "wb") as f:
        f.write(person)
    with open(os.path.join(out, "renamed-blob.onnx"), "wb") as f:
        f.write(make_model(rename={"out9": "out9x"}).SerializeToString())
    with open(os.path.join(out, "wrong-state.onnx"), "wb") as f:
        f.write(make_model(wrong_state="out8").SerializeToString())
    with open(os.path.join(out, "truncated.onnx"), "wb") as f:
        f.write(person[: len(person) // 2])


if __name__ == "__main__":
    main()
