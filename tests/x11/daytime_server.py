#!/usr/bin/python3
"""A loopback Daytime server for the window test: answers every connection with the
current UTC time, moved by the given offset, in the NIST layout, then closes."""
import datetime
import socket
import sys

offset = int(sys.argv[2]) if len(sys.argv) > 2 else 0
listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
listener.bind(("127.0.0.1", 0))
listener.listen(8)
listener.settimeout(120)  # ends by itself when nobody comes
with open(sys.argv[1], "w") as port_file:
    port_file.write(str(listener.getsockname()[1]))
while True:
    try:
        connection, _ = listener.accept()
    except socket.timeout:
        break
    now = datetime.datetime.now(datetime.timezone.utc) + datetime.timedelta(seconds=offset)
    mjd = (now.date() - datetime.date(1858, 11, 17)).days
    reply = "\n%05d %s 00 0 0  50.0 UTC(NIST) * \n" % (mjd, now.strftime("%y-%m-%d %H:%M:%S"))
    connection.sendall(reply.encode("ascii"))
    connection.close()
