"""Ports for the servers that the Python tests start."""
import random
import socket


def free_port():
    """A loopback port that binds now, picked below the range the system hands out to outgoing connections, so
    that a client socket of a test running beside this one cannot take it before the server under test binds."""
    for _ in range(200):
        port = random.randint(20000, 32000)
        with socket.socket() as s:
            try:
                s.bind(("127.0.0.1", port))
            except OSError:
                continue
            return port
    raise RuntimeError("no free port between 20000 and 32000")
