#!/usr/bin/env python3
"""A scripted external agent for a run with the pipe interface on.

It creates the agent's two sockets (the event socket and the statistics
socket) in /tmp/zelmoria-<euid>/, answers every message on them with status
"00", and drives the run through the simulator's server socket:

- at "complete_init_event" it subscribes to the fixed-interval and
  report-period-end pauses (register_simu_pause_event), sends one malformed
  request (answered "01"), and lets the run go on for a day
  (run_next_step ["86400"]);
- at every later pause it sends run_next_step alone, or stop_simulation at
  the pause given by --stop-at;
- with --snapshot FOLDER and --snapshot-time TIME (the simulation time as
  get_current_simulation_time writes it, e.g. 2024-01-31T00:00:00), it sends
  take_snapshot [FOLDER] once, at the run-step pause of that time, and ends
  with exit code 1 when the snapshot was refused;
- it ends once the simulator sends "finished_kpi_send".

Start it first, then the simulator on a model whose model_config names the
same sockets (NAMED_PIPE_SERVER, NAMED_PIPE_CLIENT_STAT,
NAMED_PIPE_CLIENT_CALLBACK):

    python3 scripts/agent_client.py --server srv --stat stat --callback cb &
    build/release/zelmoria MODEL_FOLDER

Only the Python standard library is used.
"""
import argparse
import json
import os
import selectors
import socket
import stat
import struct
import sys
import time

MAX_MESSAGE = 64 * 1024 * 1024


def socket_folder():
    folder = "/tmp/zelmoria-%d" % os.geteuid()
    try:
        os.mkdir(folder, 0o700)
    except FileExistsError:
        pass
    info = os.lstat(folder)
    if not stat.S_ISDIR(info.st_mode) or info.st_uid != os.geteuid() or info.st_mode & 0o022:
        sys.exit("agent: %s is not a private folder of this user" % folder)
    return folder


def read_exactly(conn, size):
    data = b""
    while len(data) < size:
        chunk = conn.recv(size - len(data))
        if not chunk:
            raise ConnectionError("connection closed")
        data += chunk
    return data


def read_message(conn):
    (length,) = struct.unpack("!I", read_exactly(conn, 4))
    if length > MAX_MESSAGE:
        raise ConnectionError("message of %d bytes refused" % length)
    return read_exactly(conn, length).decode("utf-8", "replace")


def write_message(conn, text):
    data = text.encode("utf-8")
    conn.sendall(struct.pack("!I", len(data)) + data)


def now_text():
    return time.strftime("%Y-%m-%dT%H:%M:%S", time.localtime())


def header(status="00", message=""):
    return json.dumps({"status_code": status, "response_timestamp": now_text(),
                       "response_message": message}, separators=(",", ":"), sort_keys=True)


def request(command, parameters=(), **payload):
    body = {"command_name": command, "request_timestamp": now_text(),
            "parameters": list(parameters)}
    body.update(payload)
    return json.dumps(body, separators=(",", ":"), sort_keys=True)


def listen(path):
    if os.path.exists(path):
        os.unlink(path)
    server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    server.bind(path)
    server.listen(8)
    return server


class Agent:
    def __init__(self, folder, server_name, stop_at, verbose, snapshot=None, snapshot_time=None):
        self.server_path = os.path.join(folder, server_name)
        self.stop_at = stop_at
        self.verbose = verbose
        self.pauses = 0
        self.snapshot = snapshot
        self.snapshot_time = snapshot_time
        self.failed = False

    def log(self, text):
        if self.verbose:
            print("agent: " + text, flush=True)

    def ask(self, text):
        """One request on its own connection to the simulator; its reply."""
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as conn:
            conn.settimeout(60)
            conn.connect(self.server_path)
            write_message(conn, text)
            reply = read_message(conn)
        self.log("<= " + reply[:200])
        return reply

    def on_pause(self, event):
        self.pauses += 1
        name = event.get("simu_event_name", "")
        self.log("pause %d: %s %s" % (self.pauses, name, event.get("params", [])))
        if name == "complete_simulation_event":
            return
        if self.stop_at and self.pauses >= self.stop_at:
            self.ask(request("stop_simulation"))
            return
        if name == "complete_init_event":
            self.ask(request("get_current_simulation_time"))
            self.ask(request("register_simu_pause_event", events=[
                {"simu_event_name": "fixed_interval_event", "params": ["1440"]},
                {"simu_event_name": "end_report_period_event", "params": []}]))
            reply = json.loads(self.ask('{"command_name":"run_next_step"'))
            if reply.get("status_code") != "01":
                sys.exit("agent: a malformed request was not answered 01")
            self.ask(request("run_next_step", ["86400"]))
        else:
            if name == "complete_run_step_event" and self.snapshot:
                self.take_snapshot()
            self.ask(request("run_next_step"))

    def take_snapshot(self):
        now = json.loads(self.ask(request("get_current_simulation_time")))
        if now.get("current_time") != self.snapshot_time:
            return
        reply = json.loads(self.ask(request("take_snapshot", [self.snapshot])))
        if reply.get("status_code") != "00":
            self.log("take_snapshot refused: %s" % reply.get("response_message"))
            self.failed = True
        self.snapshot = None


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--server", required=True, help="NAMED_PIPE_SERVER of the model")
    parser.add_argument("--stat", required=True, help="NAMED_PIPE_CLIENT_STAT of the model")
    parser.add_argument("--callback", required=True, help="NAMED_PIPE_CLIENT_CALLBACK of the model")
    parser.add_argument("--stop-at", type=int, default=0,
                        help="send stop_simulation at this pause (1 is the first)")
    parser.add_argument("--snapshot", help="folder for take_snapshot")
    parser.add_argument("--snapshot-time", help="simulation time of the snapshot, "
                        "as get_current_simulation_time writes it")
    parser.add_argument("--quiet", action="store_true")
    args = parser.parse_args()
    if bool(args.snapshot) != bool(args.snapshot_time):
        parser.error("--snapshot and --snapshot-time go together")

    folder = socket_folder()
    agent = Agent(folder, args.server, args.stop_at, not args.quiet, args.snapshot,
                  args.snapshot_time)
    paths = [os.path.join(folder, args.callback), os.path.join(folder, args.stat)]
    listeners = [listen(path) for path in paths]
    selector = selectors.DefaultSelector()
    for listener in listeners:
        selector.register(listener, selectors.EVENT_READ)
    finished = False
    try:
        while not finished:
            for key, _ in selector.select():
                conn, _ = key.fileobj.accept()
                with conn:
                    conn.settimeout(60)
                    message = json.loads(read_message(conn))
                    write_message(conn, header())
                command = message.get("command_name")
                agent.log("=> " + command)
                if command == "send_simu_pause_event":
                    for event in message.get("events", []):
                        agent.on_pause(event)
                elif command == "finished_kpi_send":
                    finished = True
    finally:
        for listener, path in zip(listeners, paths):
            listener.close()
            if os.path.exists(path):
                os.unlink(path)
    agent.log("finished after %d pauses" % agent.pauses)
    if agent.snapshot:
        agent.log("no pause at %s: no snapshot taken" % agent.snapshot_time)
        agent.failed = True
    if agent.failed:
        sys.exit(1)


if __name__ == "__main__":
    main()
