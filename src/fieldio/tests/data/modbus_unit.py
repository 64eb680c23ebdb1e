#!/usr/bin/python3
"""A Modbus TCP unit on 127.0.0.1 for the Modbus device's tests, driven through stdin.

Prints "port N" once listening (on the port given as the first argument, 0 for one the system picks).
Commands, one per line; each is answered by one line:
  di B0 B1 ...  sets the discrete inputs from address 0 ("ok")
  coils N       the first N coils as digits ("coils 0101...")
  ir A V        sets the input register at address A to V ("ok")
  writes        the number of coil-write requests answered so far ("writes N")
  reads         the number of input-register reads answered so far ("reads N")
  stop          closes the listener and every connection ("stopped"): the unit goes away
  start         listens again on the same port ("started")
  quit          ends the program
Serves unit id 1 only; requests for other unit ids get no answer.
"""
import asyncio
import logging
import sys

from pymodbus.datastore import ModbusSequentialDataBlock, ModbusServerContext, ModbusSlaveContext
from pymodbus.server.async_io import ModbusTcpServer

logging.disable(logging.CRITICAL)

SIZE = 128
store = ModbusSlaveContext(
    di=ModbusSequentialDataBlock(0, [0] * SIZE),
    co=ModbusSequentialDataBlock(0, [0] * SIZE),
    hr=ModbusSequentialDataBlock(0, [0] * SIZE),
    ir=ModbusSequentialDataBlock(0, [0] * SIZE),
    zero_mode=True,
)
context = ModbusServerContext(slaves={1: store}, single=False)
writes = 0
reads = 0


def count_writes(response):
    global writes, reads
    if getattr(response, "function_code", 0) == 15:
        writes += 1
    elif getattr(response, "function_code", 0) == 4:
        reads += 1
    return response, False


def reply(text):
    sys.stdout.write(text + "\n")
    sys.stdout.flush()


async def serve(port):
    server = ModbusTcpServer(context, address=("127.0.0.1", port), allow_reuse_address=True,
                             response_manipulator=count_writes, ignore_missing_slaves=True)
    task = asyncio.ensure_future(server.serve_forever())
    await server.serving
    return server, task, server.server.sockets[0].getsockname()[1]


async def main():
    server, task, port = await serve(int(sys.argv[1]) if len(sys.argv) > 1 else 0)
    reply(f"port {port}")
    loop = asyncio.get_running_loop()
    while True:
        line = await loop.run_in_executor(None, sys.stdin.readline)
        words = line.split()
        if not words or words[0] == "quit":
            break
        if words[0] == "di":
            store.setValues(2, 0, [int(w) for w in words[1:]])
            reply("ok")
        elif words[0] == "ir":
            store.setValues(4, int(words[1]), [int(words[2])])
            reply("ok")
        elif words[0] == "coils":
            reply("coils " + "".join("1" if v else "0" for v in store.getValues(1, 0, int(words[1]))))
        elif words[0] == "writes":
            reply(f"writes {writes}")
        elif words[0] == "reads":
            reply(f"reads {reads}")
        elif words[0] == "stop":
            # No new connections first, then the open ones, also one accepted meanwhile.
            server.server.close()
            await asyncio.sleep(0.05)
            for handler in list(server.active_connections.values()):
                handler.transport.abort()
            await server.server_close()
            task.cancel()
            reply("stopped")
        elif words[0] == "start":
            server, task, port = await serve(port)
            reply("started")
    for handler in list(server.active_connections.values()):
        handler.transport.close()


asyncio.run(main())
