#!/usr/bin/python3
"""A loopback Daytime server for the window test: answers every connection with the
current UTC time, moved by the given offset, in the NIST layout, then closes.

While a file named PORT_FILE.stall exists, the server keeps its queue of connections full
with one of its own, so that a client's connect waits (the kernel drops its SYNs) until the
file is removed."""
import datetime
import os
import socket
import sys
import time

QUEUE = 8
offset = int(sys.argv[2]) if len(sys.argv) > 2 else 0
stall_file = sys.argv[1] + ".stall"
listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
listener.bind(("127.0.0.1", 0))
listener.listen(QUEUE)
listener.settimeout(0.1)
address = listener.getsockname()
with open(sys.argv[1], "w") as port_file:
    port_file.write(str(address[1]))


def stall_while_asked():
    """A queue of one place, taken by a connection that is not accepted until asked."""
    listener.listen(0)
    filler = socket.create_connection(address)
    while os.path.exists(stall_file):
        time.sleep(0.05)
    listener.listen(QUEUE)
    listener.accept()[0].close()
    filler.close()


idle = 0.0
while idle < 120:  # ends by itself when nobody comes
    if os.path.exists(stall_file):
        stall_while_asked()
        idle = 0.0
    try:
        connection, _ = listener.accept()
    except socket.timeout:
        idle += 0.1
        continue
    idle = 0.0
    now = datetime.datetime.now(datetime.timezone.utc) + datetime.timedelta(seconds=offset)
    mjd = (now.date() - datetime.date(1858, 11, 17)).days
    reply = "\n%05d %s 00 0 0  50.0 UTC(NIST) * \n" % (mjd, now.strftime("%y-%m-%d %H:%M:%S"))
    connection.sendall(reply.encode("ascii"))
    connection.close()
