#!/usr/bin/env bash
# Regenerates the codec payloads the compression tests decode, with the native tools lz4, xz and
# lzma_alone (scripts/install-deps.sh installs them). The input (CodecPayloadText in the tests) is 100,000 bytes of a repeating text
# with a counter, so every payload is small.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
python3 -c '
import sys
out = bytearray()
i = 0
while len(out) < 100000:
    out += b"line %06d of the codec payload text\n" % i
    i += 1
sys.stdout.buffer.write(bytes(out[:100000]))' > codec-input.bin
lz4 -l -f -q codec-input.bin codec-input.lz4-legacy
lz4 -l -12 -f -q codec-input.bin codec-input.lz4hc-legacy
xz --format=lzma -k -c codec-input.bin > codec-input.xz-lzma
# lzma_alone writes the size and no end mark; xz --format=lzma the end mark and an unknown size.
lzma_alone e codec-input.bin codec-input.lzma-alone >/dev/null
# The tests make the input again themselves.
rm codec-input.bin
