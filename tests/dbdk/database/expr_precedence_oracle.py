#!/usr/bin/python3
"""Writes a corpus of expression formulas mixing every operator, each with
its full bracketing as a lark grammar written from the expression
precedence list parses it: one "formula<TAB>bracketed" line each.
Needs python3-lark."""
import random
import sys

from lark import Lark, Transformer

GRAMMAR = r"""
?start: or_
?or_: and_ | or_ OR and_ -> bin
?and_: eq | and_ AND eq -> bin
?eq: rel | eq EQOP rel -> bin
?rel: add | rel RELOP add -> bin
?add: mul | add ADDOP mul -> bin
?mul: un | mul MULOP un -> bin
?un: atom | PREFIX un -> pre
?atom: NAME | "(" or_ ")"
OR: "||"
AND: "&&"
EQOP: "LIKE" | "==" | "!="
RELOP: "<=" | ">=" | "<" | ">"
ADDOP: "+" | "-"
MULOP: "*" | "/" | "%"
PREFIX: "-" | "+" | "!"
NAME: /[a-h]/
%ignore " "
"""


class Bracket(Transformer):
    def bin(self, items):
        return "(%s %s %s)" % (items[0], items[1], items[2])

    def pre(self, items):
        if items[0] == "+":  # unary plus is its operand
            return items[1]
        return "(%s%s)" % (items[0], items[1])

    def NAME(self, token):
        return str(token)


BINARY = ["||", "&&", "LIKE", "==", "!=", "<", "<=", ">", ">=", "+", "-", "*", "/", "%"]


def formula(rng, depth):
    r = rng.random()
    if depth <= 0 or r < 0.25:
        return rng.choice("abcdefgh")
    if r < 0.35:
        return rng.choice(["-", "+", "!"]) + " " + formula(rng, depth - 1)
    if r < 0.45:
        return "( " + formula(rng, depth - 1) + " )"
    return formula(rng, depth - 1) + " " + rng.choice(BINARY) + " " + formula(rng, depth - 1)


def main():
    count = int(sys.argv[1]) if len(sys.argv) > 1 else 2000
    rng = random.Random(79)
    parser = Lark(GRAMMAR, parser="lalr")
    brackets = Bracket()
    for _ in range(count):
        text = formula(rng, rng.randint(1, 6))
        tree = parser.parse(text)
        print("%s\t%s" % (text, tree if isinstance(tree, str) else brackets.transform(tree)))


if __name__ == "__main__":
    main()
