# SPDX-License-Identifier: GPL-3.0-or-later
# mutate.py list TABLE: "<number> <words>" a line. mutate.py apply TABLE N TREE: changes
# the files of TREE as mutant N says, or says why it does not apply and exits 3.
import sys


def mutants(path):
    found = []
    for line in open(path, encoding="utf-8"):
        line = line.rstrip("\n")
        if line.startswith("## "):
            number, _, words = line[3:].partition(" ")
            found.append({"number": number, "words": words, "hunks": []})
        elif line.startswith("@ ") and found:
            found[-1]["hunks"].append({"file": line[2:].strip(), "old": [], "new": []})
        elif line.startswith("-") and found and found[-1]["hunks"]:
            found[-1]["hunks"][-1]["old"].append(line[2:])
        elif line.startswith("+") and found and found[-1]["hunks"]:
            if line != "+":
                found[-1]["hunks"][-1]["new"].append(line[2:])
    return found


def apply(mutant, tree):
    changed = {}
    for hunk in mutant["hunks"]:
        path = f"{tree}/{hunk['file']}"
        text = changed.get(path) or open(path, encoding="utf-8").read()
        old = "\n".join(hunk["old"])
        new = "\n".join(hunk["new"])
        if text.count(old) != 1:
            return f"does not apply: {hunk['file']} holds the lines {text.count(old)} times"
        changed[path] = text.replace(old, new)
    for path, text in changed.items():
        open(path, "w", encoding="utf-8").write(text)
    return ""


table = mutants(sys.argv[2])
if sys.argv[1] == "list":
    for m in table:
        print(m["number"], m["words"])
elif sys.argv[1] == "files":
    print(" ".join(sorted({h["file"] for m in table for h in m["hunks"]})))
else:
    mutant = next(m for m in table if m["number"] == sys.argv[3])
    why = apply(mutant, sys.argv[4])
    if why:
        print(why)
        sys.exit(3)
