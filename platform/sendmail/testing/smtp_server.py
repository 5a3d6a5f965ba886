"""SMTP server of the mail component's tests.

Listens on a free port of 127.0.0.1 (bound to port 0) and prints that port on
a line of its own once it accepts connections. Each accepted mail is written
to the folder as mail-N.txt: lines "helo NAME", "from ADDRESS" and
"to ADDRESS" (one for each recipient), a blank line, then the message as the
server received it (dot-stuffing already undone).

  --refuse rcpt   every recipient is refused (550)
  --refuse data   the message is refused after its data (554)
  --hold FILE     the reply to the message's data waits until FILE exists
"""
import argparse
import asyncio
import os

from aiosmtpd.smtp import SMTP


class Handler:
    def __init__(self, folder, refuse, hold):
        self.folder = folder
        self.refuse = refuse
        self.hold = hold
        self.count = 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if self.refuse == "rcpt":
            return "550 5.1.1 Mailbox unavailable"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        if self.hold:
            while not os.path.exists(self.hold):
                await asyncio.sleep(0.02)
        if self.refuse == "data":
            return "554 5.7.1 Message refused"
        self.count += 1
        head = "helo %s\nfrom %s\n" % (session.host_name, envelope.mail_from)
        head += "".join("to %s\n" % address for address in envelope.rcpt_tos)
        path = os.path.join(self.folder, "mail-%d.txt" % self.count)
        with open(path + ".tmp", "wb") as out:
            out.write(head.encode() + b"\n" + envelope.original_content)
        os.rename(path + ".tmp", path)
        return "250 OK"


async def end_with_parent():
    """Ends the server when the test that started it has gone (crashed, say)."""
    parent = os.getppid()
    while os.getppid() == parent:
        await asyncio.sleep(0.5)
    os._exit(0)


async def serve(arguments):
    handler = Handler(arguments.folder, arguments.refuse, arguments.hold)
    loop = asyncio.get_running_loop()
    server = await loop.create_server(lambda: SMTP(handler, hostname="mail.test"), "127.0.0.1", 0)
    print(server.sockets[0].getsockname()[1], flush=True)
    asyncio.ensure_future(end_with_parent())
    await server.serve_forever()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--folder", required=True)
    parser.add_argument("--refuse", choices=["rcpt", "data"])
    parser.add_argument("--hold")
    asyncio.run(serve(parser.parse_args()))


main()
