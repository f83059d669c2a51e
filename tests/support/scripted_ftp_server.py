"""A small FTP server for tests that misbehaves on cue.

It serves one folder on 127.0.0.1 and a free port, prints "READY <port>" once
it listens and "CMD <line>" for every command it receives, and ends when its
standard input closes (the test program ended). Cues:

  --trickle-reply VERB   answer VERB with an endless reply, a byte at a time
  --list stall|trickle|absent|unanswered
                         LIST and NLST send nothing, or a byte at a time, or
                         never open the data connection; or the passive data
                         port never answers a connect (its queue is full)
  --store slow|stall|drop:N
                         STOR reads slowly; reads nothing; or takes N bytes,
                         then drops the data connection and answers 426
  --rename none|no-overwrite|vanish-once|vanish-always
                         RNFR is not implemented; RNTO refuses an existing name;
                         the first file to be renamed vanishes first, as when
                         another client deletes it; or every such file does
  --chmod refuse|vanish-once|vanish-always
                         SITE CHMOD refused; or its first file vanishes first,
                         as when another client deletes it; or every one does
  --refuse VERB=REPLY    answer VERB with REPLY (e.g. "STOR=553 No."); with an
                         argument ("STOR a.html=553 No.") only that command
  --refuse-once LINE=REPLY
                         answer that command line with REPLY the first time
                         only (e.g. "STOR a.html=550 Permission denied.")
  --refuse-after-cwd VERB=REPLY
                         as --refuse, once the client has changed folder
                         (past the login's own commands)
  --greet-first REPLY    a preliminary reply before the greeting (e.g. "120
                         Service ready in 1 minute.")
  --hide-dot-names       no listing shows a name that begins with a dot, not
                         even "LIST -a" or the listing of that very name
"""

import argparse
import os
import select
import socket
import sys
import threading
import time


def parse_arguments():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--trickle-reply", default="")
    parser.add_argument("--list", default="normal")
    parser.add_argument("--store", default="normal")
    parser.add_argument("--rename", default="normal")
    parser.add_argument("--chmod", default="normal")
    parser.add_argument("--refuse", action="append", default=[])
    parser.add_argument("--refuse-once", action="append", default=[])
    parser.add_argument("--refuse-after-cwd", action="append", default=[])
    parser.add_argument("--greet-first", default="")
    parser.add_argument("--hide-dot-names", action="store_true")
    parser.add_argument("--interval", type=float, default=0.5)
    return parser.parse_args()


ARGS = parse_arguments()
REFUSALS = dict(item.split("=", 1) for item in ARGS.refuse)
REFUSALS_ONCE = dict(item.split("=", 1) for item in ARGS.refuse_once)
REFUSALS_AFTER_CWD = dict(item.split("=", 1) for item in ARGS.refuse_after_cwd)
LOG = threading.Lock()
VANISHED = False
UNANSWERED = []  # kept open until the server ends


def log(line):
    with LOG:
        sys.stdout.write(line + "\n")
        sys.stdout.flush()


def gone(sock):
    """True once the peer has closed sock (nothing more to read)."""
    try:
        readable, _, _ = select.select([sock], [], [], 0)
        return bool(readable) and sock.recv(1, socket.MSG_PEEK) == b""
    except OSError:
        return True


def trickle(sock, text, control=None):
    """Sends text a byte at a time, over and over, until the peer leaves."""
    data = text.encode()
    index = 0
    while not (control and gone(control)):
        try:
            sock.sendall(data[index % len(data):index % len(data) + 1])
        except OSError:
            return
        index += 1
        time.sleep(ARGS.interval)


class Session:
    def __init__(self, control):
        self.control = control
        self.reader = control.makefile("rb")
        self.cwd = "/"
        self.passive = None
        self.active = None
        self.rename_from = None
        self.user = ""
        self.moved = False

    def reply(self, text):
        self.control.sendall((text + "\r\n").encode())

    def local(self, name):
        path = name if name.startswith("/") else os.path.join(self.cwd, name)
        path = os.path.normpath("/" + path)
        return os.path.join(ARGS.root, path.lstrip("/"))

    # A slow reader keeps little in its buffers, so that a reset from the
    # client reaches it at once.
    def open_data(self):
        if self.passive:
            self.passive.settimeout(10)
            data, _ = self.passive.accept()
            self.passive.close()
            self.passive = None
        else:
            data = socket.socket()
            if ARGS.store == "slow":
                data.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
            data.settimeout(10)
            data.connect(self.active)
        data.settimeout(None)
        return data

    def run(self):
        if ARGS.greet_first:
            self.reply(ARGS.greet_first)
        self.reply("220 scripted server ready")
        while True:
            line = self.reader.readline()
            if not line:
                return
            line = line.decode("utf-8", "replace").rstrip("\r\n")
            log("CMD " + line)
            verb, _, arg = line.partition(" ")
            verb = verb.upper()
            if verb == ARGS.trickle_reply:
                trickle(self.control, "230-Welcome, please wait.\r\n")
                return
            refusal = REFUSALS_ONCE.pop(verb + " " + arg, None)
            if refusal is None and arg:
                refusal = REFUSALS.get(verb + " " + arg)
            if refusal is None:
                refusal = REFUSALS.get(verb)
            if refusal is None and self.moved:
                refusal = REFUSALS_AFTER_CWD.get(verb + " " + arg, REFUSALS_AFTER_CWD.get(verb))
            if refusal is not None:
                self.reply(refusal)
                continue
            handler = getattr(self, "do_" + verb, None)
            if handler is None:
                self.reply("502 Command not implemented.")
            elif handler(arg) is False:
                return

    def do_USER(self, arg):
        self.user = arg
        self.reply("331 Password, please.")

    def do_PASS(self, arg):
        if self.user == ARGS.user and arg == ARGS.password:
            self.reply("230 Logged in.")
        else:
            self.reply("530 Authentication failed.")

    def do_TYPE(self, arg):
        self.reply("200 Type set to " + arg + ".")

    def do_PWD(self, arg):
        self.reply('257 "%s" is the current directory.' % self.cwd)

    def do_CWD(self, arg):
        target = os.path.normpath(os.path.join(self.cwd, arg))
        if os.path.isdir(self.local(target)):
            self.cwd = target
            self.moved = True
            self.reply("250 Okay.")
        else:
            self.reply("550 No such file or directory.")

    def do_CDUP(self, arg):
        self.do_CWD("..")

    def listen_for_data(self):
        self.passive = socket.socket()
        if ARGS.store == "slow":
            self.passive.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        self.passive.bind(("127.0.0.1", 0))
        if ARGS.list == "unanswered":
            # As behind a firewall that drops it: a full queue of pending
            # connections leaves the client's connect unanswered, also after
            # the client has left (a closed port would refuse it).
            self.passive.listen(0)
            filler = socket.socket()
            filler.connect(self.passive.getsockname())
            UNANSWERED.extend([self.passive, filler])
            return
        self.passive.listen(1)

    def do_EPSV(self, arg):
        self.listen_for_data()
        self.reply("229 Entering extended passive mode (|||%d|)." % self.passive.getsockname()[1])

    def do_PASV(self, arg):
        self.listen_for_data()
        port = self.passive.getsockname()[1]
        self.reply("227 Entering passive mode (127,0,0,1,%d,%d)." % (port // 256, port % 256))

    def do_EPRT(self, arg):
        parts = arg.split(arg[0])
        self.active = (parts[2], int(parts[3]))
        self.reply("200 Active data connection established.")

    def do_PORT(self, arg):
        numbers = arg.split(",")
        self.active = (".".join(numbers[:4]), int(numbers[4]) * 256 + int(numbers[5]))
        self.reply("200 Active data connection established.")

    def listing(self, detailed):
        folder = self.local(self.cwd)
        lines = []
        for name in sorted(os.listdir(folder)):
            if ARGS.hide_dot_names and name.startswith("."):
                continue
            if not detailed:
                lines.append(name)
                continue
            path = os.path.join(folder, name)
            kind = "d" if os.path.isdir(path) else "-"
            lines.append("%srw-r--r--   1 owner    group    %8d Dec 12 15:00 %s"
                         % (kind, os.path.getsize(path), name))
        return "".join(line + "\r\n" for line in lines)

    def send_listing(self, detailed):
        text = self.listing(detailed)
        if ARGS.list == "absent":
            # Never opens the data connection it announces.
            self.reply("150 Here it comes.")
            while not gone(self.control):
                time.sleep(0.05)
            return False
        data = self.open_data()
        self.reply("150 Here it comes.")
        if ARGS.list == "trickle":
            trickle(data, text or "-rw-r--r-- 1 o g 1 Dec 12 15:00 x\r\n", self.control)
            data.close()
            self.reply("426 Connection closed; transfer aborted.")
            return
        if ARGS.list == "stall":
            while not gone(data) and not gone(self.control):
                time.sleep(0.05)
            data.close()
            self.reply("426 Connection closed; transfer aborted.")
            return
        data.sendall(text.encode())
        data.close()
        self.reply("226 Transfer complete.")

    def do_LIST(self, arg):
        return self.send_listing(True)

    def do_NLST(self, arg):
        return self.send_listing(False)

    def do_SIZE(self, arg):
        path = self.local(arg)
        if os.path.isfile(path):
            self.reply("213 %d" % os.path.getsize(path))
        else:
            self.reply("550 No such file.")

    def do_DELE(self, arg):
        path = self.local(arg)
        if os.path.isfile(path):
            os.remove(path)
            self.reply("250 Deleted.")
        else:
            self.reply("550 No such file.")

    def do_RNFR(self, arg):
        global VANISHED
        if ARGS.rename == "none":
            self.reply("502 Command not implemented.")
        elif (ARGS.rename == "vanish-always" or ARGS.rename == "vanish-once" and not VANISHED) \
                and os.path.exists(self.local(arg)):
            VANISHED = True
            os.remove(self.local(arg))
            self.reply("550 No such file.")
        elif os.path.exists(self.local(arg)):
            self.rename_from = self.local(arg)
            self.reply("350 Ready for destination name.")
        else:
            self.reply("550 No such file.")

    def do_RNTO(self, arg):
        target = self.local(arg)
        if ARGS.rename == "no-overwrite" and os.path.exists(target):
            self.reply("550 Cannot create a file when that file already exists.")
        elif self.rename_from:
            os.replace(self.rename_from, target)
            self.reply("250 Renamed.")
        else:
            self.reply("503 Bad sequence of commands.")
        self.rename_from = None

    def do_STOR(self, arg):
        data = self.open_data()
        self.reply("150 Send it.")
        if ARGS.store == "stall":
            while not gone(self.control):
                time.sleep(0.05)
            return False
        limit = int(ARGS.store.split(":")[1]) if ARGS.store.startswith("drop:") else None
        taken = 0
        reset = False
        # As real servers do, what arrived stays, also when the rest does not.
        with open(self.local(arg), "wb") as out:
            while limit is None or taken < limit:
                try:
                    chunk = data.recv(4096 if limit is None else min(4096, limit - taken))
                except OSError:
                    reset = True
                    break
                if not chunk:
                    break
                out.write(chunk)
                out.flush()
                taken += len(chunk)
                if ARGS.store == "slow":
                    time.sleep(0.05)
        dropped = limit is not None and taken >= limit
        if dropped:
            # A reset: what the client sent beyond the limit is dropped.
            data.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, b"\x01\x00\x00\x00\x00\x00\x00\x00")
        data.close()
        if dropped or reset:
            self.reply("426 Connection closed; transfer aborted.")
        else:
            self.reply("226 Transfer complete.")

    def do_SITE(self, arg):
        global VANISHED
        words = arg.split(" ", 2)
        if len(words) == 3 and (ARGS.chmod == "vanish-always" or ARGS.chmod == "vanish-once" and not VANISHED):
            VANISHED = True
            os.remove(self.local(words[2]))
        if ARGS.chmod == "refuse":
            self.reply("550 SITE command failed.")
        elif len(words) == 3 and words[0].upper() == "CHMOD" and os.path.exists(self.local(words[2])):
            os.chmod(self.local(words[2]), int(words[1], 8))
            self.reply("200 SITE CHMOD command ok.")
        else:
            self.reply("550 SITE command failed.")

    def do_QUIT(self, arg):
        self.reply("221 Goodbye.")
        return False


def serve(control):
    try:
        Session(control).run()
    except OSError:
        pass
    finally:
        control.close()


def end_with_parent():
    sys.stdin.read()
    os._exit(0)


def main():
    listener = socket.create_server(("127.0.0.1", 0))
    threading.Thread(target=end_with_parent, daemon=True).start()
    log("READY %d" % listener.getsockname()[1])
    while True:
        control, _ = listener.accept()
        threading.Thread(target=serve, args=(control,), daemon=True).start()


main()
