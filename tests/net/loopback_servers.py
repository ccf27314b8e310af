#!/usr/bin/python3
"""Loopback servers for the network tests: an FTP server (pyftpdlib), an SMTP
server (aiosmtpd) and the web scripts of the online store and of the
attendance export (http.server), all on 127.0.0.1 with ports the system
chooses.

Prints one line of JSON with the ports once every server listens, then
serves until its standard input closes or --timeout seconds pass.

State and records, for the test to read:
  --root DIR   the FTP user's login folder; the web scripts list and delete
               the store's archives there
  --log DIR    http.jsonl: one JSON object per HTTP request
               logins.jsonl: every user name and password a server received
               (FTP USER and PASS, SMTP AUTH, HTTP Authorization), decoded,
               with "tls" telling whether the link was secure
               mail-N.eml and mail-N.json: each message the SMTP server took
               lista.txt (written by the test): when present, the list
               script replies with it as it is
               estado.txt (written by the test): "<status> [<location>]";
               when present, every web script replies with that status (and
               a Location header) and a portal's page

With --cert and --key the FTP server offers AUTH TLS and the web scripts
speak HTTPS; --smtp starttls offers STARTTLS with them; --smtp helo is a
server that refuses EHLO and knows HELO only (no STARTTLS, no login);
--smtp busy greets with 421 and closes, --smtp stall greets and then never
answers, --smtp silent never greets, --smtp mute takes a message (no TLS, no
login) and never answers after its data, --smtp slow takes messages (no
TLS, no login) at the pace --upload-rate gives (the five count their
connections in smtp-connections.txt). A message to an address starting with "bloqueado" is
refused after its data with 554.

With --proxy an HTTP proxy listens too: it keeps every byte a client sends
it in proxy.log and answers every request, CONNECT included, with "502 Bad
Gateway", as a proxy that cannot reach the server would.

An FTP download of a file whose name starts with "corte" sends half the
file and then drops both connections. --ftp-perm gives the FTP user other
rights (pyftpdlib's letters: without "f" it may not rename);
--ftp-no-replace makes a server that refuses to rename over a file;
--ftp-no-overwrite one that refuses to store over a file;
--ftp-trickle N makes every download send N bytes a second, all at once
and then nothing for a second (a server that only keeps the connection
alive); --ftp-rate N makes every download send N bytes a second, a fifth of
them every fifth of a second (an honest slow link).

--upload-rate N makes every FTP upload, and every message of --smtp slow
(a server without TLS or login), be read at N bytes a second, a twentieth
of them every twentieth of a second, through a receive buffer of 4 KB: as on a
slow link, what the server has not read waits on the client's side. An
upload of a file whose name starts with "atasco" is read no further after
its first 64 KB.

The web script /ritmo/N/M.php replies with M bytes at N bytes a second (a
tenth of them every tenth of a second; below 10, N every second), and
/callado.php takes the request and never answers.

The FTP commands that change the files (STOR, RNFR, RNTO, DELE) are
numbered from 1 and recorded in ftp-steps.log ("<n> <command> <name>").
ftp-steps.txt (written by the test) makes some of them go wrong: "fail N"
refuses the N-th with 550 ("fail N M ..." each of those); "stop N" lets
the N-th be the last to change
anything, as if the client had been killed after it: every later one is
refused with 421 and its connection closed; "lose N" carries out the N-th
and closes its connection instead of replying, as when a link breaks
after the server acted (the later ones go on as usual). The numbering
starts again whenever the test writes another ftp-steps.txt.

Every FTP command line is numbered too, from 1, in ftp-commands.log ("<n>
<command>"). ftp-stall.txt (written by the test) "stall N [label]" makes the server
stop answering at the N-th command: that one and every later one get no
reply, and connections made after it no greeting, as a server that hangs;
each command and connection that comes after the stalled one is recorded
in ftp-after-stall.log. The numbering starts again whenever the test
writes another text into ftp-stall.txt (a label makes each text new).
"""

import argparse
import base64
import json
import os
import re
import socket
import ssl
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


LOGINS_LOCK = threading.Lock()


def record_login(args, server, text, tls):
    """Keeps what a client sent to log in, for the test to check that no
    password ever crossed a plain link."""
    with LOGINS_LOCK, open(os.path.join(args.log, "logins.jsonl"), "a") as f:
        f.write(json.dumps({"server": server, "tls": bool(tls), "text": text}) + "\n")


def decoded(blob):
    try:
        return base64.b64decode(blob, validate=True).decode("latin-1")
    except Exception:
        return blob


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def start_ftp(args):
    from pyftpdlib.authorizers import DummyAuthorizer
    from pyftpdlib.handlers import FTPHandler, TLS_DTPHandler, TLS_FTPHandler
    from pyftpdlib.servers import FTPServer
    import logging
    logging.getLogger("pyftpdlib").setLevel(logging.CRITICAL)

    base = TLS_FTPHandler if args.cert else FTPHandler

    steps = {"text": None, "n": 0}

    def step_control(cmd, arg):
        # What ftp-steps.txt says of this command: None, "fail" or "stop".
        path = os.path.join(args.log, "ftp-steps.txt")
        text = open(path).read() if os.path.exists(path) else ""
        if text != steps["text"]:
            steps["text"], steps["n"] = text, 0
        steps["n"] += 1
        n = steps["n"]
        with open(os.path.join(args.log, "ftp-steps.log"), "a") as f:
            f.write(f"{n} {cmd} {os.path.basename(arg)}\n")
        words = text.split()
        if len(words) >= 2 and words[0] == "fail" and n in [int(w) for w in words[1:]]:
            return "fail"
        if len(words) == 2 and words[0] == "stop" and n > int(words[1]):
            return "stop"
        if len(words) == 2 and words[0] == "lose" and n == int(words[1]):
            return "lose"
        return None

    stall = {"text": None, "n": 0, "stalled": False}
    stall_lock = threading.Lock()

    def stall_control(what):
        # True when the server has stopped answering: `what` ("connection"
        # or a command) gets nothing.
        path = os.path.join(args.log, "ftp-stall.txt")
        text = open(path).read() if os.path.exists(path) else ""
        with stall_lock:
            if text != stall["text"]:
                stall.update(text=text, n=0, stalled=False)
            words = text.split()
            if what.startswith("connection"):
                if stall["stalled"]:
                    with open(os.path.join(args.log, "ftp-after-stall.log"), "a") as f:
                        f.write(what + "\n")
                return stall["stalled"]
            stall["n"] += 1
            n = stall["n"]
            with open(os.path.join(args.log, "ftp-commands.log"), "a") as f:
                f.write(f"{n} {what}\n")
            if stall["stalled"]:
                with open(os.path.join(args.log, "ftp-after-stall.log"), "a") as f:
                    f.write(f"{what}\n")
                return True
            if len(words) >= 2 and words[0] == "stall" and n >= int(words[1]):
                stall["stalled"] = True
                return True
            return False

    class Handler(base):
        def handle(self):
            if stall_control("connection"):
                return
            return super().handle()

        def pre_process_command(self, line, cmd, arg):
            if stall_control(cmd):
                return
            if cmd in ("USER", "PASS"):
                record_login(args, "ftp", cmd + " " + arg, getattr(self, "_ssl_established", False))
            if cmd in ("STOR", "RNFR", "RNTO", "DELE"):
                control = step_control(cmd, arg)
                if control == "fail":
                    if cmd == "RNTO":
                        self._rnfr = None
                    self.respond("550 Refused by the test.")
                    return
                if control == "stop":
                    self.respond("421 Stopped by the test.")
                    self.close_when_done()
                    return
                if control == "lose":
                    self._lose_reply = True
            return super().pre_process_command(line, cmd, arg)

        def respond(self, resp, *a, **k):
            # "lose": the command's final reply never goes; the connection
            # closes instead.
            if getattr(self, "_lose_reply", False) and not resp.startswith("1"):
                self._lose_reply = False
                self._last_response = resp
                self.ioloop.call_later(0, self.close, _errback=self.handle_error)
                return
            return super().respond(resp, *a, **k)

        def ftp_RNTO(self, path):
            # --ftp-no-replace: a server that will not rename over a file.
            if args.ftp_no_replace and self._rnfr and os.path.lexists(path):
                self._rnfr = None
                self.respond("553 File exists.")
                return
            return super().ftp_RNTO(path)

        def ftp_STOR(self, file, mode="w"):
            # --ftp-no-overwrite: a server that will not store over a file.
            if args.ftp_no_overwrite and os.path.lexists(file):
                self.respond("550 File exists.")
                return
            return super().ftp_STOR(file, mode)

        def ftp_RETR(self, file):
            if os.path.basename(file).startswith("corte"):
                with open(file, "rb") as f:
                    data = f.read()
                handler = self

                class Half:
                    sent = False

                    def more(self):
                        if not self.sent:
                            self.sent = True
                            return data[: len(data) // 2]
                        handler.close()
                        return b""

                self.push_dtp_data(Half(), isproducer=True, cmd="RETR")
                return
            return super().ftp_RETR(file)

    authorizer = DummyAuthorizer()
    authorizer.add_user(args.ftp_user, args.ftp_password, args.root, perm=args.ftp_perm)
    Handler.authorizer = authorizer
    Handler.banner = "loopback ftp"
    Handler.auth_failed_timeout = 0.1
    data_base = FTPHandler.dtp_handler
    if args.cert:
        from OpenSSL import SSL
        context = SSL.Context(SSL.TLS_SERVER_METHOD)
        context.use_certificate_chain_file(args.cert)
        context.use_privatekey_file(args.key)
        # Clients (curl) resume the control connection's session on the data
        # connection, which needs a session id context.
        context.set_session_id(b"loopback-ftp")
        Handler.ssl_context = context

        class DataHandler(TLS_DTPHandler):
            # curl starts the data connection's handshake before it sends
            # the transfer command, which pyftpdlib would take for a client
            # that went away.
            def readable(self):
                return True if self._ssl_accepting else super().readable()

        data_base = DataHandler
    if args.ftp_trickle or args.ftp_rate:
        if args.ftp_trickle:
            limit, pause = args.ftp_trickle, 1.0
        else:
            # The server's loop wakes every fifth of a second.
            limit, pause = max(1, args.ftp_rate // 5), 0.2

        class Trickle(data_base):
            # A download sends `limit` bytes, then waits `pause` seconds.
            def __init__(self, sock, cmd_channel):
                super().__init__(sock, cmd_channel)
                self.ac_out_buffer_size = limit
                self._wake = None

            def use_sendfile(self):
                return False

            def send(self, data):
                sent = super().send(data[:limit])
                if sent:
                    self.del_channel()

                    def wake():
                        self.add_channel(events=self.ioloop.WRITE)

                    self._wake = self.ioloop.call_later(pause, wake, _errback=self.handle_error)
                return sent

            def close(self):
                if self._wake is not None and not self._wake.cancelled:
                    self._wake.cancel()
                super().close()

        data_base = Trickle
    if args.upload_rate:
        from pyftpdlib.handlers import PassiveDTP
        piece = max(1, args.upload_rate // 20)

        class SmallBuffer(PassiveDTP):
            # The data connection's receive buffer is set on the listening
            # socket, which the accepted connection takes from its first
            # byte on.
            def create_socket(self, family, type):
                super().create_socket(family, type)
                self.socket.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, RECEIVE_BUFFER)

        class Paced(data_base):
            # An upload reads `piece` bytes, then waits a twentieth of a second;
            # an "atasco" one stops after 64 KB.
            def __init__(self, sock, cmd_channel):
                super().__init__(sock, cmd_channel)
                self.ac_in_buffer_size = piece
                self._paused = None
                self._taken = 0

            def recv(self, buffer_size):
                chunk = super().recv(buffer_size)
                self._taken += len(chunk)
                if chunk:
                    self.del_channel()
                    name = os.path.basename(getattr(self.file_obj, "name", "") or "")
                    if not (name.startswith("atasco") and self._taken >= 65536):
                        def wake():
                            self.add_channel(events=self.ioloop.READ)

                        self._paused = self.ioloop.call_later(0.05, wake, _errback=self.handle_error)
                return chunk

            def close(self):
                if self._paused is not None and not self._paused.cancelled:
                    self._paused.cancel()
                super().close()

        Handler.passive_dtp = SmallBuffer
        data_base = Paced
    Handler.dtp_handler = data_base
    server = FTPServer(("127.0.0.1", 0), Handler)
    # The loop wakes every fifth of a second, or as often as a paced upload
    # reads.
    wake = 0.05 if args.upload_rate else 0.2
    thread = threading.Thread(target=server.serve_forever, kwargs={"timeout": wake}, daemon=True)
    thread.start()
    return server.address[1]


def start_proxy(args):
    log_path = os.path.join(args.log, "proxy.log")
    lock = threading.Lock()
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)

    def record(data):
        with lock, open(log_path, "ab") as f:
            f.write(data)

    def serve(conn):
        with conn:
            conn.settimeout(2)
            received = b""
            try:
                while b"\r\n\r\n" not in received:
                    chunk = conn.recv(65536)
                    if not chunk:
                        break
                    record(chunk)
                    received += chunk
                conn.sendall(b"HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
                # Whatever follows (a body) is kept too.
                while True:
                    chunk = conn.recv(65536)
                    if not chunk:
                        break
                    record(chunk)
            except OSError:
                pass

    def accept():
        while True:
            conn, _ = listener.accept()
            threading.Thread(target=serve, args=(conn,), daemon=True).start()

    threading.Thread(target=accept, daemon=True).start()
    return listener.getsockname()[1]


def start_http(args):
    log_path = os.path.join(args.log, "http.jsonl")
    lock = threading.Lock()

    class Handler(BaseHTTPRequestHandler):
        def log_message(self, *a):
            pass

        def reply(self, status, text, headers=()):
            body = text.encode("latin-1")
            self.send_response(status)
            for k, v in headers:
                self.send_header(k, v)
            self.send_header("Content-Type", "text/html; charset=iso-8859-1")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def handle_any(self):
            parsed = urllib.parse.urlsplit(self.path)
            length = int(self.headers.get("Content-Length") or 0)
            body = self.rfile.read(length) if length else b""
            authorized = True
            tls = isinstance(self.connection, ssl.SSLSocket)
            given = self.headers.get("Authorization")
            if given:
                scheme, _, blob = given.partition(" ")
                record_login(args, "http", scheme + " " + decoded(blob.strip()), tls)
            if args.http_user:
                expected = "Basic " + base64.b64encode(
                    f"{args.http_user}:{args.http_password}".encode()).decode()
                authorized = self.headers.get("Authorization") == expected
            record = {
                "method": self.command,
                "path": parsed.path,
                "query": parsed.query,
                "params": urllib.parse.parse_qs(parsed.query, keep_blank_values=True),
                "content_type": self.headers.get("Content-Type"),
                "authorized": authorized,
                "tls": tls,
                "body": body.decode("latin-1"),
            }
            with lock, open(log_path, "a") as f:
                f.write(json.dumps(record) + "\n")
            if not authorized:
                self.reply(401, "no", [("WWW-Authenticate", 'Basic realm="zw"')])
                return
            forced = os.path.join(args.log, "estado.txt")
            if os.path.exists(forced):   # every script answers as the test says
                with open(forced) as f:
                    words = f.read().split()
                headers = [("Location", words[1])] if len(words) > 1 else []
                self.reply(int(words[0]), "<html><body>Portal: identif\xedquese</body></html>", headers)
                return
            params = {k: v[-1] for k, v in record["params"].items()}
            name = os.path.basename(params.get("fichero", ""))
            status = re.fullmatch(r".*/estado/(\d{3})\.php", parsed.path)
            paced = re.fullmatch(r".*/ritmo/(\d+)/(\d+)\.php", parsed.path)
            if status:   # a script that answers with the status its name gives
                self.reply(int(status.group(1)), "estado")
            elif paced:
                self.paced_reply(int(paced.group(1)), int(paced.group(2)))
            elif parsed.path.endswith("/callado.php"):
                threading.Event().wait()
            elif "falla" in parsed.path or params.get("cod_centro") == "falla":
                self.reply(500, "error")
            elif parsed.path.endswith("/lista_nube.php"):
                listed = os.path.join(args.log, "lista.txt")
                if os.path.exists(listed):
                    with open(listed, "rb") as f:
                        self.reply(200, f.read().decode("latin-1"))
                    return
                text = "LISTA_NUBE"
                for entry in sorted(os.listdir(args.root)):
                    if entry.endswith(".zip"):
                        centre = params.get("cod_centro", "")
                        text += f"2016-05-04 10:20:30 --- /nube/{centre}/{entry}<br />"
                self.reply(200, text)
            elif parsed.path.endswith("/borra.php"):
                if name and os.path.exists(os.path.join(args.root, name)):
                    os.remove(os.path.join(args.root, name))
                self.reply(200, "OK")
            elif parsed.path.endswith("/zcexporta.php"):
                self.reply(200, "12 sesiones")
            else:
                self.reply(200, "OK")

        def paced_reply(self, rate, size):
            piece, pause = (max(1, rate // 10), 0.1) if rate >= 10 else (rate, 1.0)
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", str(size))
            self.end_headers()
            try:
                sent = 0
                while sent < size:
                    n = min(piece, size - sent)
                    self.wfile.write(b"r" * n)
                    self.wfile.flush()
                    sent += n
                    if sent < size:
                        time.sleep(pause)
            except OSError:
                pass

        do_POST = handle_any
        do_GET = handle_any

    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    if args.cert:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(args.cert, args.key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, kwargs={"poll_interval": 0.2}, daemon=True).start()
    return server.server_address[1]


# The receive buffer of a server that models a slow link (the system makes
# it about twice this).
RECEIVE_BUFFER = 4096

MAIL_LOCK = threading.Lock()
MAIL_COUNT = {"n": 0}


def keep_mail(args, content, mail_from, rcpt_tos):
    """Keeps a message as mail-N.eml and mail-N.json, as the SMTP server
    does."""
    with MAIL_LOCK:
        MAIL_COUNT["n"] += 1
        n = MAIL_COUNT["n"]
    stem = os.path.join(args.log, f"mail-{n}")
    with open(stem + ".eml", "wb") as f:
        f.write(content)
    with open(stem + ".json", "w") as f:
        json.dump({"peer": [], "from": mail_from, "to": rcpt_tos, "authenticated": False, "tls": False}, f)


def start_raw_smtp(args):
    """SMTP servers that never finish a message, each counting its
    connections in smtp-connections.txt: "busy" greets every connection with
    421 and closes it; "stall" greets with 220 and then reads whatever comes
    and never answers; "silent" takes the connection and never greets;
    "mute" answers up to DATA and then reads the message and never
    answers; "slow" reads each message at args.upload_rate bytes a second
    and takes it."""
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    if args.smtp == "slow":
        listener.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, RECEIVE_BUFFER)
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    lock = threading.Lock()
    count = {"n": 0}

    def hold(conn):
        with conn:
            try:
                while conn.recv(65536):
                    pass
            except OSError:
                pass

    def take_until_data(conn):
        answers = {b"EHLO": b"250 loopback\r\n", b"HELO": b"250 loopback\r\n", b"MAIL": b"250 OK\r\n",
                   b"RCPT": b"250 OK\r\n", b"DATA": b"354 Go ahead\r\n"}
        try:
            conn.sendall(b"220 loopback ESMTP\r\n")
            pending = b""
            while True:
                chunk = conn.recv(65536)
                if not chunk:
                    return
                pending += chunk
                while b"\r\n" in pending:
                    line, pending = pending.split(b"\r\n", 1)
                    verb = line[:4].upper()
                    conn.sendall(answers.get(verb, b"250 OK\r\n"))
                    if verb == b"DATA":
                        hold(conn)
                        return
        except OSError:
            pass

    def take_slowly(conn):
        piece = max(1, args.upload_rate // 20)
        envelope = {"from": "", "to": []}
        try:
            with conn:
                conn.sendall(b"220 loopback ESMTP\r\n")
                pending = b""
                while True:
                    while b"\r\n" not in pending:
                        chunk = conn.recv(65536)
                        if not chunk:
                            return
                        pending += chunk
                    line, pending = pending.split(b"\r\n", 1)
                    verb = line[:4].upper()
                    address = line.split(b":", 1)[-1].strip().strip(b"<>").decode("latin-1")
                    if verb == b"QUIT":
                        conn.sendall(b"221 Bye\r\n")
                        return
                    if verb == b"MAIL":
                        envelope = {"from": address, "to": []}
                    elif verb == b"RCPT":
                        envelope["to"].append(address)
                    if verb != b"DATA":
                        conn.sendall(b"250 OK\r\n")
                        continue
                    conn.sendall(b"354 Go ahead\r\n")
                    data, pending = pending, b""
                    while not data.endswith(b"\r\n.\r\n"):
                        time.sleep(0.05)
                        chunk = conn.recv(piece)
                        if not chunk:
                            return
                        data += chunk
                    lines = data[: -len(b".\r\n")].split(b"\r\n")
                    content = b"\r\n".join(l[1:] if l.startswith(b"..") else l for l in lines)
                    keep_mail(args, content, envelope["from"], envelope["to"])
                    conn.sendall(b"250 OK\r\n")
        except OSError:
            pass

    def accept():
        while True:
            conn, _ = listener.accept()
            with lock:
                count["n"] += 1
                with open(os.path.join(args.log, "smtp-connections.txt"), "w") as f:
                    f.write(str(count["n"]))
            if args.smtp == "busy":
                with conn:
                    try:
                        conn.sendall("421 4.3.2 Servicio no disponible, inténtelo más tarde\r\n".encode("latin-1"))
                    except OSError:
                        pass
                continue
            if args.smtp == "mute":
                threading.Thread(target=take_until_data, args=(conn,), daemon=True).start()
                continue
            if args.smtp == "slow":
                threading.Thread(target=take_slowly, args=(conn,), daemon=True).start()
                continue
            if args.smtp == "stall":
                try:
                    conn.sendall(b"220 loopback ESMTP\r\n")
                except OSError:
                    pass
            threading.Thread(target=hold, args=(conn,), daemon=True).start()

    threading.Thread(target=accept, daemon=True).start()
    return listener.getsockname()[1]


def start_smtp(args):
    from aiosmtpd.controller import Controller
    from aiosmtpd.smtp import SMTP, AuthResult
    import logging
    logging.getLogger("mail.log").setLevel(logging.CRITICAL)

    counter = {"n": 0}
    lock = threading.Lock()

    class Saver:
        async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
            if address.startswith("rechaza"):
                return "550 5.1.1 no such user"
            envelope.rcpt_tos.append(address)
            return "250 OK"

        async def handle_DATA(self, server, session, envelope):
            if any(a.startswith("bloqueado") for a in envelope.rcpt_tos):
                return "554 5.7.1 Mensaje rechazado: el adjunto no está permitido"
            with lock:
                counter["n"] += 1
                n = counter["n"]
            stem = os.path.join(args.log, f"mail-{n}")
            with open(stem + ".eml", "wb") as f:
                f.write(envelope.original_content or envelope.content)
            with open(stem + ".json", "w") as f:
                json.dump({
                    "peer": list(session.peer),
                    "from": envelope.mail_from,
                    "to": envelope.rcpt_tos,
                    "authenticated": bool(session.authenticated),
                    "tls": session.ssl is not None,
                }, f)
            return "250 OK"

    def authenticator(server, session, envelope, mechanism, auth_data):
        ok = (auth_data.login.decode() == args.smtp_user
              and auth_data.password.decode() == args.smtp_password)
        return AuthResult(success=ok, handled=False)

    kwargs = {}
    mode = args.smtp
    if mode in ("auth", "starttls"):
        kwargs["authenticator"] = authenticator
        kwargs["auth_require_tls"] = mode == "starttls"
    if mode == "starttls":
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(args.cert, args.key)
        kwargs["tls_context"] = context
        kwargs["require_starttls"] = True
    class Recording(SMTP):
        async def smtp_EHLO(self, hostname):
            if mode == "helo":
                await self.push("502 5.5.1 EHLO not implemented")
                return
            return await super().smtp_EHLO(hostname)

        async def smtp_AUTH(self, arg):
            if arg:
                words = arg.split()
                record_login(args, "smtp", " ".join([words[0]] + [decoded(w) for w in words[1:]]),
                             self._tls_protocol is not None)
            return await super().smtp_AUTH(arg)

        async def challenge_auth(self, *a, **k):
            answer = await super().challenge_auth(*a, **k)
            if isinstance(answer, bytes):
                record_login(args, "smtp", answer.decode("latin-1"), self._tls_protocol is not None)
            return answer

    class Recorded(Controller):
        def factory(self):
            return Recording(self.handler, **self.SMTP_kwargs)

    port = free_port()
    controller = Recorded(Saver(), hostname="127.0.0.1", port=port, **kwargs)
    controller.start()
    return port, controller


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--root", required=True)
    p.add_argument("--log", required=True)
    p.add_argument("--ftp", action="store_true")
    p.add_argument("--http", action="store_true")
    p.add_argument("--smtp", choices=["plain", "auth", "starttls", "helo", "busy", "stall", "silent", "mute", "slow"])
    p.add_argument("--proxy", action="store_true")
    p.add_argument("--ftp-user", default="tienda")
    p.add_argument("--ftp-password", default="secreto-ftp")
    p.add_argument("--ftp-perm", default="elradfmwMT")   # pyftpdlib's rights; without "f" no rename
    p.add_argument("--ftp-no-replace", action="store_true")
    p.add_argument("--ftp-no-overwrite", action="store_true")
    p.add_argument("--ftp-trickle", type=int, default=0)
    p.add_argument("--ftp-rate", type=int, default=0)
    p.add_argument("--upload-rate", type=int, default=0)
    p.add_argument("--http-user", default="")
    p.add_argument("--http-password", default="")
    p.add_argument("--smtp-user", default="centro")
    p.add_argument("--smtp-password", default="secreto-smtp")
    p.add_argument("--cert")
    p.add_argument("--key")
    p.add_argument("--timeout", type=float, default=120)
    args = p.parse_args()

    ports = {}
    controller = None
    if args.ftp:
        ports["ftp"] = start_ftp(args)
    if args.http:
        ports["http"] = start_http(args)
    if args.smtp in ("busy", "stall", "silent", "mute", "slow"):
        ports["smtp"] = start_raw_smtp(args)
    elif args.smtp:
        ports["smtp"], controller = start_smtp(args)
    if args.proxy:
        ports["proxy"] = start_proxy(args)
    print(json.dumps(ports), flush=True)

    # Serve until the test closes our input, or the time is up.
    done = threading.Event()

    def watch_stdin():
        try:
            sys.stdin.read()
        finally:
            done.set()

    threading.Thread(target=watch_stdin, daemon=True).start()
    done.wait(args.timeout)
    if controller:
        controller.stop()
    os._exit(0)


if __name__ == "__main__":
    main()
