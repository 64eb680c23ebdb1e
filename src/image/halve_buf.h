// halveBuf and its variants: exact 2 x 2 averaging of one picture plane.
#pragma once

// Every output byte is (a + b + c + d + 2) >> 2 of the four source bytes of its 2 x 2 block: the
// mean rounded half up. A pixel is step bytes (1 to 4); width counts pixels per source row and height
// source rows, both even. Output pixel (x, y) lands at y * dstLinesize + x * step. Only byte
// `component` of each pixel is processed when component < step, all step bytes otherwise; bytes not
// processed are left as they are. The variants give identical bytes; none allocates or keeps state.

// Picks the fastest variant the pointers, line sizes and step allow.
void halveBuf(unsigned char const* src, unsigned char* dst, unsigned width, unsigned height, int srcLinesize,
              int dstLinesize, unsigned step, unsigned component);

// One-byte pixels, 16 source bytes of two rows at a time. src and srcLinesize multiples of 16;
// dstLinesize at least ((width + 15) / 16) * 8. Reads up to 15 bytes of each row's padding and
// writes up to 7 bytes past each visible output row.
void halveBuf_SSE2(unsigned char const* src, unsigned char* dst, unsigned width, unsigned height, int srcLinesize,
                   int dstLinesize);
// One-byte pixels, 32 source bytes of two rows at a time, the rest of a row byte by byte; any
// alignment, only visible bytes read and written. Only where the processor has AVX2.
void halveBuf_AVX2(unsigned char const* src, unsigned char* dst, unsigned width, unsigned height, int srcLinesize,
                   int dstLinesize);
// One-byte pixels, one 32-bit word of two rows into one 16-bit word. src and dst multiples of 8,
// width a multiple of 8, srcLinesize a multiple of 4.
void halveBuf_word(unsigned char const* src, unsigned char* dst, unsigned width, unsigned height, int srcLinesize,
                   int dstLinesize);
// Byte by byte; any alignment.
void halveBuf_byte(unsigned char const* src, unsigned char* dst, unsigned width, unsigned height, int srcLinesize,
                   int dstLinesize, unsigned step, unsigned component);
