#!/usr/bin/env python3
"""Draws the include graph of src/ from its #include lines and checks its shape.

A header and its source file are one node (the class they hold). The graph must have no loop once
the one edge that is meant to close one is left out: the processor creates its editor, and the
editor borrows the processor. Each folder may include only the folders below it:
common <- dsp <- state <- ui <- core (core creates the editor); files at the top (the plug-in's
entry point) may include any.

usage: include_graph.py [SRC_DIR] [--dot FILE]   exit 1 on a loop or an upward include
"""
import pathlib
import re
import sys

# Which folders each folder may include from; the processor's editor is the one edge upward.
ALLOWED = {
    "common": {"common"},
    "dsp": {"common", "dsp"},
    "state": {"common", "dsp", "state"},
    "ui": {"common", "dsp", "state", "ui", "core"},
    "core": {"common", "dsp", "state", "ui", "core"},
}
INTENDED_LOOP_EDGE = ("core/BrevalonAudioProcessor", "ui/shell/BrevalonAudioProcessorEditor")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def build_graph(src):
    nodes, edges = set(), {}
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        node = str(path.relative_to(src).with_suffix(""))
        nodes.add(node)
        for target in INCLUDE.findall(path.read_text(errors="replace")):
            # Includes name files from src/; a bare name is a sibling in the same folder.
            candidate = src / target if "/" in target else path.parent / target
            if not candidate.exists():
                continue  # a generated or third-party header
            other = str(candidate.resolve().relative_to(src.resolve()).with_suffix(""))
            if other != node:
                edges.setdefault(node, set()).add(other)
    return nodes, edges


def find_loops(nodes, edges):
    """Strongly connected components of more than one node (Tarjan, iterative)."""
    index, low, on_stack, stack, loops, counter = {}, {}, set(), [], [], [0]
    for root in sorted(nodes):
        if root in index:
            continue
        work = [(root, iter(sorted(edges.get(root, ()))))]
        index[root] = low[root] = counter[0]
        counter[0] += 1
        stack.append(root)
        on_stack.add(root)
        while work:
            node, successors = work[-1]
            advanced = False
            for nxt in successors:
                if nxt not in index:
                    index[nxt] = low[nxt] = counter[0]
                    counter[0] += 1
                    stack.append(nxt)
                    on_stack.add(nxt)
                    work.append((nxt, iter(sorted(edges.get(nxt, ())))))
                    advanced = True
                    break
                if nxt in on_stack:
                    low[node] = min(low[node], index[nxt])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.append(member)
                    if member == node:
                        break
                if len(component) > 1:
                    loops.append(sorted(component))
    return loops


def main(argv):
    args = [a for a in argv if not a.startswith("--")]
    src = pathlib.Path(args[0] if args else pathlib.Path(__file__).resolve().parent.parent / "src")
    nodes, edges = build_graph(src)
    failures = []

    for node, targets in sorted(edges.items()):
        if "/" not in node:
            continue  # the plug-in's entry point, above every folder
        folder = node.split("/")[0]
        for target in sorted(targets):
            if target.split("/")[0] not in ALLOWED.get(folder, set()):
                failures.append(f"upward include: {node} -> {target}")

    pruned = {n: set(t) for n, t in edges.items()}
    source, target = INTENDED_LOOP_EDGE
    pruned.get(source, set()).discard(target)
    for loop in find_loops(nodes, pruned):
        failures.append(f"loop of {len(loop)} files: " + ", ".join(loop))

    if "--dot" in argv:
        dot_path = pathlib.Path(argv[argv.index("--dot") + 1])
        lines = ["digraph src {", "  rankdir=LR;", "  node [shape=box, fontsize=10];"]
        for node in sorted(nodes):
            lines.append(f'  "{node}";')
        for node, targets in sorted(edges.items()):
            for t in sorted(targets):
                style = ' [color=red, label="creates"]' if (node, t) == INTENDED_LOOP_EDGE else ""
                lines.append(f'  "{node}" -> "{t}"{style};')
        lines.append("}")
        dot_path.write_text("\n".join(lines) + "\n")

    edge_count = sum(len(t) for t in edges.values())
    print(f"include graph of {src}: {len(nodes)} classes, {edge_count} edges")
    for failure in failures:
        print(failure)
    print("no loop but processor -> editor, no upward include" if not failures else f"{len(failures)} problem(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
