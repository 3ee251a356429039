#!/usr/bin/env python3
"""A scripted external agent for a run with the pipe interface on.

It creates the agent's two sockets (the event socket and the statistics
socket) in /tmp/zelmoria-<euid>/, answers every message on them with status
"00", and drives the run through the simulator's server socket. The
statistics socket is served on a thread of its own, since the simulator's
statistics thread pushes its KPI messages while the simulation thread waits
on the agent's decisions; --kpi-log FILE writes every message received there
to FILE, one JSON text a line, in the order received.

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

Two options make it act on the run:
- --register-eq NAME (repeatable) hands the tool to the agent's dispatching
  (register_eq_for_dispatch) at "complete_init_event"; the agent then only
  lets the run go on when the tool asks at the end of its decision interval;
- --dedicate TIME,TYPE,GROUP,PRODUCT,RECIPE (repeatable) sends
  change_recipe_dedication for that row at the first pause whose simulation
  time is TIME (yyyy-mm-ddThh:mm:ss) or later; TYPE is "W" or "B".
With --dispatch MODEL_FOLDER it also dispatches every tool of the model
(the EQPT_ID column of its equipment_info.csv): at "complete_init_event" it
puts them under its decisions (wait_dispatch_decision_event), and it answers
each tool's wait (wait_dispatch_decision_event or
expire_dispatch_interval_event) with get_eq_queue_lot_list, a
set_eq_dispatch_decision that takes the queue in its order, one lot per
place and no batch grouping, for no longer than now
(max_callback_time 0), and run_next_step.

Start it first, then the simulator on a model whose model_config names the
same sockets (NAMED_PIPE_SERVER, NAMED_PIPE_CLIENT_STAT,
NAMED_PIPE_CLIENT_CALLBACK):

    python3 scripts/agent_client.py --server srv --stat stat --callback cb &
    build/release/zelmoria MODEL_FOLDER

Only the Python standard library is used.
"""
import argparse
import csv
import json
import os
import selectors
import socket
import stat
import struct
import sys
import threading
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


def read_message(conn):
    """One framed message. Most arrive whole in the first read, which
    saves a call per message."""
    data = conn.recv(65536)
    if len(data) < 4:
        data += read_exactly(conn, 4 - len(data))
    (length,) = struct.unpack_from("!I", data)
    if length > MAX_MESSAGE:
        raise ConnectionError("message of %d bytes refused" % length)
    if len(data) - 4 < length:
        data += read_exactly(conn, length - (len(data) - 4))
    return data[4:4 + length].decode("utf-8", "replace")


def read_exactly(conn, size):
    chunks = []
    while size > 0:
        chunk = conn.recv(min(size, 1 << 20))
        if not chunk:
            raise ConnectionError("connection closed")
        chunks.append(chunk)
        size -= len(chunk)
    return b"".join(chunks)


def write_message(conn, text):
    data = text.encode("utf-8")
    conn.sendall(struct.pack("!I", len(data)) + data)


_clock = [None, ""]


def now_text():
    # Formatted once per wall-clock second: the agent asks many times a
    # second while it dispatches.
    second = int(time.time())
    if _clock[0] != second:
        _clock[0] = second
        _clock[1] = time.strftime("%Y-%m-%dT%H:%M:%S", time.localtime(second))
    return _clock[1]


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
    def __init__(self, folder, server_name, stop_at, verbose, register=(), dedications=(),
                 tools=(), snapshot=None, snapshot_time=None):
        self.server_path = os.path.join(folder, server_name)
        self.stop_at = stop_at
        self.verbose = verbose
        self.pauses = 0
        self.register = list(register)
        # (time text, row) in the order given; sent once each.
        self.dedications = [(d.split(",", 1)[0], d.split(",")[1:]) for d in dedications]
        self.tools = list(tools)
        self.decisions = 0
        self.snapshot = snapshot
        self.snapshot_time = snapshot_time
        self.failed = False

    def log(self, text):
        if self.verbose:
            print("agent: " + text, flush=True)

    def ask(self, text):
        """One request on its own connection to the simulator; its reply."""
        # A blocking socket: with a time-out set, every call would poll
        # first. A simulator that ends closes the connection, which ends
        # the read.
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as conn:
            conn.connect(self.server_path)
            write_message(conn, text)
            reply = read_message(conn)
        if self.verbose:
            self.log("<= " + reply[:200])
        return reply

    def send_due_dedications(self):
        if not self.dedications:
            return
        now = json.loads(self.ask(request("get_current_simulation_time")))["current_time"]
        # The texts compare as times: both are yyyy-mm-ddThh:mm:ss.
        due = [row for at, row in self.dedications if at <= now]
        self.dedications = [(at, row) for at, row in self.dedications if at > now]
        for dedi_type, group, product, recipe in due:
            self.ask(request("change_recipe_dedication", change_dedi=[
                {"eq_group": group, "product": product, "recipe": recipe,
                 "dedi_type": dedi_type}]))

    def on_pause(self, event):
        self.pauses += 1
        name = event.get("simu_event_name", "")
        self.log("pause %d: %s %s" % (self.pauses, name, event.get("params", [])))
        if name == "complete_simulation_event":
            return
        if self.stop_at and self.pauses >= self.stop_at:
            self.ask(request("stop_simulation"))
            return
        if name in ("wait_dispatch_decision_event", "expire_dispatch_interval_event") and self.tools:
            self.dispatch(event.get("params", [""])[0])
            self.ask('{"command_name":"run_next_step","parameters":[],"request_timestamp":"%s"}'
                     % now_text())
            return
        self.send_due_dedications()
        if name == "complete_init_event":
            self.ask(request("get_current_simulation_time"))
            if self.register:
                self.ask(request("register_eq_for_dispatch", eq_list=self.register))
            events = [{"simu_event_name": "fixed_interval_event", "params": ["1440"]},
                      {"simu_event_name": "end_report_period_event", "params": []}]
            if self.tools:
                events.append({"simu_event_name": "wait_dispatch_decision_event",
                               "params": self.tools})
            self.ask(request("register_simu_pause_event", events=events))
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


    def dispatch(self, tool):
        """The tool takes its queue in the order the simulator lists it."""
        reply = json.loads(self.ask(request("get_eq_queue_lot_list", [tool])))
        lots = reply.get("queue_lot_list", {})
        # The rows are written as text: the same keys in ascending order
        # as json.dumps(sort_keys=True) writes them, at a fraction of its
        # cost for long queues.
        rows = ",".join(
            '{"batch_no":-1,"lot_id":%d,"lot_name":%s,"score":0.0,"sequence":%d,'
            '"step":"","sub_step":""}' % (lot_id, json.dumps(name), place)
            for place, (lot_id, name) in enumerate(
                zip(lots.get("lot_id", []), lots.get("lot_name", [])), start=1))
        text = ('{"command_name":"set_eq_dispatch_decision","decision_list":[%s],'
                '"eq_name":%s,"max_callback_time":0,"parameters":[],"request_timestamp":"%s"}'
                % (rows, json.dumps(tool), now_text()))
        answer = self.ask(text)
        if '"status_code":"00"' not in answer:
            sys.exit("agent: the decision for %s was refused: %s" % (tool, answer))
        self.decisions += 1


def model_tools(folder):
    with open(os.path.join(folder, "equipment_info.csv"), newline="") as table:
        return [row["EQPT_ID"] for row in csv.DictReader(table) if row.get("EQPT_ID")]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--server", required=True, help="NAMED_PIPE_SERVER of the model")
    parser.add_argument("--stat", required=True, help="NAMED_PIPE_CLIENT_STAT of the model")
    parser.add_argument("--callback", required=True, help="NAMED_PIPE_CLIENT_CALLBACK of the model")
    parser.add_argument("--stop-at", type=int, default=0,
                        help="send stop_simulation at this pause (1 is the first)")
    parser.add_argument("--register-eq", action="append", default=[], metavar="NAME",
                        help="hand this tool to the agent at the start")
    parser.add_argument("--dedicate", action="append", default=[],
                        metavar="TIME,TYPE,GROUP,PRODUCT,RECIPE",
                        help="change a recipe dedication at the first pause at or after TIME")
    parser.add_argument("--dispatch", metavar="MODEL_FOLDER",
                        help="decide the dispatch of every tool of the model")
    parser.add_argument("--kpi-log", help="write every statistics message to this file")
    parser.add_argument("--snapshot", help="folder for take_snapshot")
    parser.add_argument("--snapshot-time", help="simulation time of the snapshot, "
                        "as get_current_simulation_time writes it")
    parser.add_argument("--quiet", action="store_true")
    args = parser.parse_args()
    if bool(args.snapshot) != bool(args.snapshot_time):
        parser.error("--snapshot and --snapshot-time go together")
    for dedication in args.dedicate:
        if len(dedication.split(",")) != 5:
            parser.error("--dedicate takes TIME,TYPE,GROUP,PRODUCT,RECIPE: " + dedication)

    folder = socket_folder()
    tools = model_tools(args.dispatch) if args.dispatch else ()
    agent = Agent(folder, args.server, args.stop_at, not args.quiet, args.register_eq,
                  args.dedicate, tools, args.snapshot, args.snapshot_time)
    paths = [os.path.join(folder, args.callback), os.path.join(folder, args.stat)]
    listeners = [listen(path) for path in paths]
    finished = threading.Event()
    errors = []
    stat_thread = threading.Thread(target=serve_statistics,
                                   args=(listeners[1], agent, args.kpi_log, finished, errors))
    stat_thread.start()
    selector = selectors.DefaultSelector()
    selector.register(listeners[0], selectors.EVENT_READ)
    try:
        while not finished.is_set():
            # Woken now and then to see whether the statistics socket has
            # heard "finished_kpi_send".
            for key, _ in selector.select(timeout=0.2):
                conn, _ = key.fileobj.accept()
                with conn:
                    message = json.loads(read_message(conn))
                    write_message(conn, header())
                command = message.get("command_name")
                if agent.verbose:
                    agent.log("=> " + command)
                if command == "send_simu_pause_event":
                    for event in message.get("events", []):
                        agent.on_pause(event)
    finally:
        finished.set()
        stat_thread.join()
        for listener, path in zip(listeners, paths):
            listener.close()
            if os.path.exists(path):
                os.unlink(path)
    if errors:
        sys.exit("agent: statistics socket: %s" % errors[0])
    agent.log("finished after %d pauses, %d decisions" % (agent.pauses, agent.decisions))
    if agent.snapshot:
        agent.log("no pause at %s: no snapshot taken" % agent.snapshot_time)
        agent.failed = True
    if agent.failed:
        sys.exit(1)


def serve_statistics(listener, agent, kpi_log, finished, errors):
    """Answers the statistics socket until "finished_kpi_send"; a failure
    is put in errors and ends the agent."""
    out = open(kpi_log, "w", encoding="utf-8") if kpi_log else None
    listener.settimeout(0.2)
    try:
        while not finished.is_set():
            try:
                conn, _ = listener.accept()
            except socket.timeout:
                continue
            with conn:
                conn.settimeout(60)
                text = read_message(conn)
                write_message(conn, header())
            command = json.loads(text).get("command_name")
            agent.log("=> " + command)
            if out:
                out.write(text + "\n")
            if command == "finished_kpi_send":
                finished.set()
    except Exception as error:  # noqa: BLE001 - reported by the main thread
        errors.append(error)
    finally:
        finished.set()
        if out:
            out.close()


if __name__ == "__main__":
    main()
