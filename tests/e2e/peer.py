"""A journal service stand-in on 127.0.0.1 for the end-to-end tests.

It records the raw bytes of every request and answers each procedure with the
answer scripted for it: any bytes, in pieces, with pauses.
"""
import socket
import threading
import time
import urllib.parse


def json_answer(body, content_type="application/json; charset=utf-8", status="200 OK"):
    data = body.encode("utf-8") if isinstance(body, str) else body
    head = f"HTTP/1.1 {status}\r\nContent-Type: {content_type}\r\nContent-Length: {len(data)}\r\n\r\n"
    return head.encode("ascii") + data


def chunked_answer(body, content_type="application/json; charset=utf-8"):
    data = body.encode("utf-8")
    chunks = b"".join(b"%x\r\n%s\r\n" % (len(data[i:i + 7]), data[i:i + 7]) for i in range(0, len(data), 7))
    return (f"HTTP/1.1 200 OK\r\nContent-Type: {content_type}\r\nTransfer-Encoding: chunked\r\n\r\n".encode()
            + chunks + b"0\r\n\r\n")


class Request:
    def __init__(self, raw, at):
        self.raw = raw
        self.at = at
        head, _, body = raw.partition(b"\r\n\r\n")
        self.head = head.decode("latin-1")
        self.body = body.decode("ascii", "replace")
        self.fields = urllib.parse.parse_qsl(self.body, keep_blank_values=True)
        self.procedure = dict(self.fields).get("name", "")


class JournalPeer:
    def __init__(self):
        self._listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self._listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self._listener.bind(("127.0.0.1", 0))
        self._listener.listen(64)
        self.port = self._listener.getsockname()[1]
        self._lock = threading.Lock()
        self._answers = {}
        self.requests = []
        self._stopping = False
        self._thread = threading.Thread(target=self._serve, daemon=True)
        self._thread.start()

    def script(self, procedure, *answers):
        """Answers for a procedure, used in turn; the last one repeats.

        An answer is bytes, or a list of (pause seconds, bytes) pieces."""
        with self._lock:
            self._answers[procedure] = list(answers)

    def reset(self):
        with self._lock:
            self._answers = {}
            self.requests = []

    def received(self, procedure=None):
        with self._lock:
            return [r for r in self.requests if procedure is None or r.procedure == procedure]

    def stop(self):
        self._stopping = True
        self._listener.close()

    def _serve(self):
        while not self._stopping:
            try:
                client, _ = self._listener.accept()
            except OSError:
                return
            threading.Thread(target=self._answer, args=(client,), daemon=True).start()

    def _answer(self, client):
        with client:
            raw = self._read_request(client)
            request = Request(raw, time.monotonic())
            with self._lock:
                self.requests.append(request)
                queue = self._answers.get(request.procedure)
                answer = (queue.pop(0) if len(queue) > 1 else queue[0]) if queue else json_answer("")
            pieces = answer if isinstance(answer, list) else [(0, answer)]
            try:
                for pause, data in pieces:
                    time.sleep(pause)
                    client.sendall(data)
            except OSError:
                pass

    @staticmethod
    def _read_request(client):
        client.settimeout(10)
        raw = b""
        wanted = None
        try:
            while wanted is None or len(raw) < wanted:
                data = client.recv(65536)
                if not data:
                    break
                raw += data
                if wanted is None and b"\r\n\r\n" in raw:
                    head, _, _ = raw.partition(b"\r\n\r\n")
                    length = 0
                    for line in head.split(b"\r\n")[1:]:
                        name, _, value = line.partition(b":")
                        if name.strip().lower() == b"content-length":
                            length = int(value.strip())
                    wanted = len(head) + 4 + length
        except OSError:
            pass
        return raw
