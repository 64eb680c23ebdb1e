// YUV to RGB pixel converters (BT.601, studio-range input to full-range output) and their tables.
//
// Pictures are tightly packed, rows following one another with no gap, top row first.
// - Packed 4:2:2 sources: 2 bytes per pixel; a UYVY pair is U, Y0, V, Y1 and a YUYV pair is
//   Y0, U, Y1, V; both pixels of a pair share its U (Cb) and V (Cr).
// - Planar sources: three plane pointers Y, U, V. The Y plane has width x height bytes; for 4:2:2
//   the U and V planes have (width / 2) x height samples, for 4:2:0 (width / 2) x (height / 2).
// - Output: rows of 3 x width bytes (24 bit) or 4 x width bytes (32 bit, fourth byte 255). The
//   planar converters write only the first of the output planes they are given.
// - The "AVI" converters write the rows bottom-up, the last source row first, and write the colour
//   bytes in the reverse of the order their names give ("RGB" writes blue first), as bottom-up
//   bitmap frames hold them.
//
// The converters check nothing: the caller keeps the width even and at least 2 (and the height even
// and at least 2 for 4:2:0) and supplies buffers of the sizes above. They allocate nothing and may
// run on any number of threads at once once `InitConvtTbl` has run.
#pragma once

// Fills the lookup tables shared by all converters. Called once during start-up, before any
// picture is converted; calling it again rewrites the same values. Until it has run, every
// converter writes black pixels (32-bit output still gets 255 as its fourth byte).
void InitConvtTbl();

// Packed UYVY, top-down: width x height / 2 pairs in memory order; nothing when that is 0.
void UYVY2RGB24(unsigned char const* src, unsigned char* dst, int width, int height);
void UYVY2BGR24(unsigned char const* src, unsigned char* dst, int width, int height);
void UYVY2RGB32(unsigned char const* src, unsigned char* dst, int width, int height);
void UYVY2BGR32(unsigned char const* src, unsigned char* dst, int width, int height);

// Packed UYVY, bottom-up, colour bytes reversed; nothing when the width or height is not positive.
void UYVY2RGB24AVI(unsigned char const* src, unsigned char* dst, int width, int height);
void UYVY2BGR24AVI(unsigned char const* src, unsigned char* dst, int width, int height);
void UYVY2RGB32AVI(unsigned char const* src, unsigned char* dst, int width, int height);
void UYVY2BGR32AVI(unsigned char const* src, unsigned char* dst, int width, int height);

// Packed YUYV, top-down.
void YUYV2RGB24(unsigned char const* src, unsigned char* dst, int width, int height);
void YUYV2BGR24(unsigned char const* src, unsigned char* dst, int width, int height);
void YUYV2RGB32(unsigned char const* src, unsigned char* dst, int width, int height);
void YUYV2BGR32(unsigned char const* src, unsigned char* dst, int width, int height);

// Packed YUYV, bottom-up, colour bytes reversed.
void YUYV2RGB24AVI(unsigned char const* src, unsigned char* dst, int width, int height);
void YUYV2BGR24AVI(unsigned char const* src, unsigned char* dst, int width, int height);
void YUYV2RGB32AVI(unsigned char const* src, unsigned char* dst, int width, int height);
void YUYV2BGR32AVI(unsigned char const* src, unsigned char* dst, int width, int height);

// Planar 4:2:2, top-down: width x height / 2 pairs in memory order.
void Y422P2RGB24(unsigned char const* const* src, unsigned char* const* dst, int width, int height);
void Y422P2BGR24(unsigned char const* const* src, unsigned char* const* dst, int width, int height);
void Y422P2RGB32(unsigned char const* const* src, unsigned char* const* dst, int width, int height);
void Y422P2BGR32(unsigned char const* const* src, unsigned char* const* dst, int width, int height);

// Planar 4:2:0, top-down: two rows at a time in 2 x 2 blocks sharing one U and one V sample.
void Y420P2RGB24(unsigned char const* const* src, unsigned char* const* dst, int width, int height);
void Y420P2BGR24(unsigned char const* const* src, unsigned char* const* dst, int width, int height);
void Y420P2RGB32(unsigned char const* const* src, unsigned char* const* dst, int width, int height);
void Y420P2BGR32(unsigned char const* const* src, unsigned char* const* dst, int width, int height);
