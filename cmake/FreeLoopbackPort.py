"""Prints a TCP port in [low, high] that nothing holds on 127.0.0.1 right now, none of the excluded
ones; prints nothing when no such port is found.

    python3 FreeLoopbackPort.py LOW HIGH [EXCLUDED...]
"""
import random
import socket
import sys

low, high = int(sys.argv[1]), int(sys.argv[2])
excluded = {int(p) for p in sys.argv[3:]}
candidates = [p for p in range(low, high + 1) if p not in excluded]
for port in random.sample(candidates, min(len(candidates), 200)):
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        try:
            s.bind(("127.0.0.1", port))
        except OSError:
            continue
    print(port)
    break
