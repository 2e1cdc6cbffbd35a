#!/usr/bin/env python3
"""A password brute force on one account from many addresses while other
players log in, then SIGTERM while the attack's logins are queued.

    bench/login_brute_force.py [BUILD_DIR] [--addresses 30] [--per-address 8] [--seconds 30]

Starts the release server on a fresh database, registers the attacked account
(the owner) and a few bystanders, and measures from distinct loopback
addresses (127.0.0.0/8 is all loopback on Linux):
- idle: the bystanders' logins, the owner's, a guest registration;
- under attack: the same while ADDRESSES addresses with PER_ADDRESS
  connections each send wrong passwords for the owner as fast as they are
  answered; the owner logs in with the session its game holds (the automatic
  login) and without one (a new device);
- SIGTERM sent while hashes wait (the server's own gauge), and the time until
  the process is gone.
Prints medians, 90th percentiles and maxima, the refusals of the owner and the
attack's answers. Goals: bystanders within 2x idle, the owner never refused,
SIGTERM within 5 s.
"""
import argparse
import http.client
import json
import multiprocessing
import os
import random
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HOST = "127.0.0.1"


def free_port():
    with socket.socket() as s:
        s.bind((HOST, 0))
        return s.getsockname()[1]


class Client:
    """One keep-alive connection from one source address."""

    def __init__(self, port, source):
        self.port, self.source, self.conn = port, source, None

    def call(self, method, path, body=None, token=None, timeout=60):
        for attempt in range(2):
            if self.conn is None:
                self.conn = http.client.HTTPConnection(HOST, self.port, timeout=timeout,
                                                       source_address=(self.source, 0))
            headers = {"Content-Type": "application/json"}
            if token:
                headers["Authorization"] = "Bearer " + token
            try:
                self.conn.request(method, path, body=json.dumps(body) if body is not None else None,
                                  headers=headers)
                r = self.conn.getresponse()
                data = r.read()
                if r.getheader("Connection", "").lower() == "close":
                    self.close()
                return r.status, data
            except (ConnectionError, http.client.HTTPException, OSError):
                self.close()
                if attempt:
                    raise
        raise RuntimeError("unreachable")

    def close(self):
        if self.conn:
            self.conn.close()
        self.conn = None


def login(client, email, password, token=None):
    start = time.monotonic()
    status, data = client.call("POST", "/api/login", {"email": email, "password": password}, token)
    took = time.monotonic() - start
    answer = json.loads(data) if status == 200 else {}
    success = answer.get("success", {})
    return took, success.get("token", ""), success.get("msg", "status %d" % status)


def summary(name, values):
    if not values:
        return "%-38s no samples" % name
    values = sorted(values)
    p90 = values[min(len(values) - 1, int(len(values) * 0.9))]
    return "%-38s n=%5d median %7.1f ms  p90 %7.1f ms  max %7.1f ms" % (
        name, len(values), statistics.median(values) * 1000, p90 * 1000, values[-1] * 1000)


ANSWER_KINDS = ("wrong password", "refused by the limits", "other")


def attack_from(port, address, connections, email, answers, in_flight, stopping):
    """Wrong passwords for `email` from one address, on `connections` connections at once."""
    # An attacker's own machine is not the server's: here it takes only what the server leaves.
    os.nice(19)
    def one():
        c = Client(port, address)
        while not stopping.is_set():
            with in_flight.get_lock():
                in_flight.value += 1
            try:
                _, _, msg = login(c, email, "wrong-%d" % random.getrandbits(40))
            except OSError:
                msg = "connection failed"
                time.sleep(0.05)
            kind = 0 if msg.startswith("These credentials") else 1 if msg.startswith("Too many") else 2
            with in_flight.get_lock():
                in_flight.value -= 1
            with answers.get_lock():
                answers[kind] += 1
    threads = [threading.Thread(target=one, daemon=True) for _ in range(connections)]
    for t in threads:
        t.start()
    stopping.wait()


def metric(port, name):
    status, data = Client(port, HOST).call("GET", "/metrics")
    for line in data.decode().splitlines():
        if line.startswith(name + " "):
            return float(line.split()[1])
    return 0.0


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build", nargs="?", default=os.path.join(os.path.dirname(__file__), "..", "build", "release"))
    ap.add_argument("--addresses", type=int, default=30)
    ap.add_argument("--per-address", type=int, default=8)
    ap.add_argument("--seconds", type=float, default=30)
    ap.add_argument("--bystanders", type=int, default=8)
    args = ap.parse_args()
    server = os.path.join(args.build, "backend", "mergeroad-server")
    if not os.access(server, os.X_OK):
        sys.exit("no %s; build it first (cmake --build build/release --target mergeroad-server)" % server)

    work = tempfile.mkdtemp()
    port = free_port()
    log = open(os.path.join(work, "server.log"), "w")
    proc = subprocess.Popen([server, "--listen", "%s:%d" % (HOST, port), "--db", os.path.join(work, "db.sqlite")],
                            stdout=log, stderr=subprocess.STDOUT)
    try:
        for _ in range(100):
            try:
                Client(port, HOST).call("GET", "/healthz", timeout=1)
                break
            except OSError:
                time.sleep(0.1)
        setup = Client(port, HOST)
        players = [("owner@example.com", "owner-password")] + [
            ("player%d@example.com" % i, "player-password-%d" % i) for i in range(args.bystanders)]
        for email, password in players:
            setup.call("POST", "/api/register", {"name": email.split("@")[0], "email": email, "password": password,
                                                 "c_password": password, "invite_code": ""})
        owner_email, owner_password = players[0]
        _, owner_token, _ = login(Client(port, "127.0.2.1"), owner_email, owner_password)
        assert owner_token, "the owner cannot log in"

        guest_address = [0]
        owner_token_now = [owner_token]

        def measure(seconds):
            """The same players for `seconds`: the bystanders each logging in from an address of its
            own, a login every 0.1-0.5 s after the last one's answer; the owner's automatic login (with the session its game
            holds) and a login from a new device, every half second; a guest registration every
            half second, each from a fresh address (an address makes only so many accounts)."""
            until = time.monotonic() + seconds
            got = {"bystanders": [], "guests": [], "owner session": [], "owner new device": [], "refused": [],
                   "bystanders by time": []}

            def bystander(i):
                email, password = players[1 + i]
                c = Client(port, "127.0.1.%d" % (i + 1))
                while time.monotonic() < until:
                    sent = time.monotonic() - (until - seconds)
                    took, token, msg = login(c, email, password)
                    got["bystanders"].append(took if token else float("inf"))
                    got["bystanders by time"].append((sent, took if token else float("inf")))
                    time.sleep(random.uniform(0.1, 0.5))

            def guests():
                while time.monotonic() < until:
                    guest_address[0] += 1
                    c = Client(port, "127.0.%d.%d" % (3 + guest_address[0] // 250, 1 + guest_address[0] % 250))
                    start = time.monotonic()
                    status, data = c.call("GET", "/api/guestregister")
                    got["guests"].append(time.monotonic() - start if b'"pass"' in data else float("inf"))
                    c.close()
                    time.sleep(0.5)

            def owner(with_session, source):
                c = Client(port, source)
                while time.monotonic() < until:
                    took, token, msg = login(c, owner_email, owner_password,
                                             owner_token_now[0] if with_session else None)
                    if token:
                        got["owner session" if with_session else "owner new device"].append(took)
                        if with_session:
                            owner_token_now[0] = token
                    else:
                        got["refused"].append(msg)
                    time.sleep(0.5)

            threads = [threading.Thread(target=bystander, args=(i,)) for i in range(args.bystanders)]
            threads += [threading.Thread(target=guests), threading.Thread(target=owner, args=(True, "127.0.2.1")),
                        threading.Thread(target=owner, args=(False, "127.0.2.2"))]
            for t in threads:
                t.start()
            for t in threads:
                t.join()
            return got

        idle = measure(args.seconds / 2)

        # The attackers run in processes of their own, so that their threads do not share this
        # process's interpreter lock with the logins measured.
        answers = multiprocessing.Array("q", len(ANSWER_KINDS))  # counts by kind
        in_flight = multiprocessing.Value("i", 0)
        stopping = multiprocessing.Event()
        attackers = []

        def attack(network):
            for a in range(args.addresses):
                p = multiprocessing.Process(target=attack_from, daemon=True, args=(
                    port, "%s.%d" % (network, 10 + a), args.per_address, owner_email, answers, in_flight, stopping))
                p.start()
                attackers.append(p)

        attack("127.0.0")
        attacked = measure(args.seconds)  # from the attack's first request on

        # SIGTERM while logins are queued: by now the first addresses are refused without a hash,
        # so as many fresh ones join in.
        attack_answers = dict(zip(ANSWER_KINDS, answers[:]))
        attack("127.0.4")
        time.sleep(0.5)
        waiting = in_flight.value
        term_at = time.monotonic()
        proc.send_signal(signal.SIGTERM)
        proc.wait(timeout=60)
        term_seconds = time.monotonic() - term_at
        stopping.set()
        # Threads of an attacker can hang on in its exit; what they do no longer counts.
        time.sleep(1)
        for p in attackers:
            if p.is_alive():
                p.terminate()
        for p in attackers:
            p.join()

        print("# %d cores, load average %s, %d addresses x %d connections for %.0f s, %d bystanders" % (
            os.cpu_count(), " ".join(open("/proc/loadavg").read().split()[:3]), args.addresses,
            args.per_address, args.seconds, args.bystanders))
        for name in ("bystanders", "guests", "owner session", "owner new device"):
            print(summary(name + ", idle", idle[name]))
            print(summary(name + ", under attack", attacked[name]))
        # The attack's first seconds, when its first wrong passwords are hashed, apart from the rest.
        for start in range(0, int(args.seconds), 2):
            print(summary("  sent %2d-%2d s after the attack began" % (start, start + 2),
                          [t for at, t in attacked["bystanders by time"] if start <= at < start + 2]))
        refused = idle["refused"] + attacked["refused"]
        print("owner refused: %d %s" % (len(refused), sorted(set(refused))))
        print("attack answers: %s" % json.dumps(attack_answers, sort_keys=True))
        def quantile(values, q):
            values = sorted(values)
            return values[min(len(values) - 1, int(len(values) * q))]

        ratio = statistics.median(attacked["bystanders"]) / statistics.median(idle["bystanders"])
        tail = quantile(attacked["bystanders"], 0.9) / quantile(idle["bystanders"], 0.9)
        print("bystanders under attack / idle: median %.2f, p90 %.2f (goal <= 2)" % (ratio, tail))
        print("SIGTERM with %d attack logins in flight: exit status %d after %.2f s (goal <= 5)" % (
            waiting, proc.returncode, term_seconds))
        ok = ratio <= 2 and tail <= 2 and not refused and term_seconds <= 5 and float("inf") not in attacked["bystanders"]
        sys.exit(0 if ok else 1)
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()


if __name__ == "__main__":
    main()
