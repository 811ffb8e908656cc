#include "Core/Crc.h"

#include <zlib.h>

#if defined(__x86_64__)
#include <immintrin.h>
#define KV_CRC_FOLDING 1
#else
#define KV_CRC_FOLDING 0
#endif

namespace
{
// zlib takes a 32-bit length per call; larger buffers go through in slices of this size.
constexpr int64 MaxSliceBytes = int64{1} << 30;
// Units widened per zlib call by the string CRC (kept on the stack).
constexpr int32 WidenBatchUnits = 256;
constexpr int32 BytesPerWidenedUnit = 4;

#if KV_CRC_FOLDING
// Below this many bytes zlib's tables are as quick; the folding needs whole 16-byte blocks and at least four.
constexpr int64 MinFoldBytes = 64;
constexpr int64 FoldBlockMask = ~int64{15};

// The same CRC-32 by carry-less multiplication (PCLMULQDQ): four 128-bit lanes fold 64 bytes per step, then
// fold into one lane, reduce to 64 bits and Barrett-reduce to 32 (the constants are powers of x modulo the
// polynomial, in its reflected form). Takes and gives the CRC without its initial and final complement;
// Len is a multiple of 16, at least 64.
__attribute__((target("pclmul,sse4.1"))) inline __m128i Fold(__m128i Acc, __m128i Constants, __m128i Next)
{
	const __m128i Low = _mm_clmulepi64_si128(Acc, Constants, 0x00);
	const __m128i High = _mm_clmulepi64_si128(Acc, Constants, 0x11);
	return _mm_xor_si128(_mm_xor_si128(High, Next), Low);
}
alignas(16) constexpr uint64 K1K2[] = {0x0154442bd4, 0x01c6e41596}; // x^544, x^480: 64 bytes ahead

// The four lanes of the last 64 bytes folded so far, and the bytes after them (Len a multiple of 16) folded in.
__attribute__((target("pclmul,sse4.1"))) uint32 FinishFold(__m128i X1, __m128i X2, __m128i X3, __m128i X4,
	const uint8* Buf, int64 Len)
{
	alignas(16) static const uint64 K3K4[] = {0x01751997d0, 0x00ccaa009e};
	alignas(16) static const uint64 K5K0[] = {0x0163cd6124, 0x0000000000};
	alignas(16) static const uint64 Poly[] = {0x01db710641, 0x01f7011641};
	__m128i X0, X5, X6, X7, X8, Y5, Y6, Y7, Y8;
	X0 = _mm_load_si128(reinterpret_cast<const __m128i*>(K1K2));
	while (Len >= 64)
	{
		X5 = _mm_clmulepi64_si128(X1, X0, 0x00);
		X6 = _mm_clmulepi64_si128(X2, X0, 0x00);
		X7 = _mm_clmulepi64_si128(X3, X0, 0x00);
		X8 = _mm_clmulepi64_si128(X4, X0, 0x00);
		X1 = _mm_clmulepi64_si128(X1, X0, 0x11);
		X2 = _mm_clmulepi64_si128(X2, X0, 0x11);
		X3 = _mm_clmulepi64_si128(X3, X0, 0x11);
		X4 = _mm_clmulepi64_si128(X4, X0, 0x11);
		Y5 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Buf + 0x00));
		Y6 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Buf + 0x10));
		Y7 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Buf + 0x20));
		Y8 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Buf + 0x30));
		X1 = _mm_xor_si128(_mm_xor_si128(X1, X5), Y5);
		X2 = _mm_xor_si128(_mm_xor_si128(X2, X6), Y6);
		X3 = _mm_xor_si128(_mm_xor_si128(X3, X7), Y7);
		X4 = _mm_xor_si128(_mm_xor_si128(X4, X8), Y8);
		Buf += 64;
		Len -= 64;
	}
	X0 = _mm_load_si128(reinterpret_cast<const __m128i*>(K3K4));
	X1 = Fold(X1, X0, X2);
	X1 = Fold(X1, X0, X3);
	X1 = Fold(X1, X0, X4);
	while (Len >= 16)
	{
		X1 = Fold(X1, X0, _mm_loadu_si128(reinterpret_cast<const __m128i*>(Buf)));
		Buf += 16;
		Len -= 16;
	}
	X2 = _mm_clmulepi64_si128(X1, X0, 0x10);
	X3 = _mm_setr_epi32(~0, 0, ~0, 0);
	X1 = _mm_srli_si128(X1, 8);
	X1 = _mm_xor_si128(X1, X2);
	X0 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(K5K0));
	X2 = _mm_srli_si128(X1, 4);
	X1 = _mm_and_si128(X1, X3);
	X1 = _mm_clmulepi64_si128(X1, X0, 0x00);
	X1 = _mm_xor_si128(X1, X2);
	X0 = _mm_load_si128(reinterpret_cast<const __m128i*>(Poly));
	X2 = _mm_and_si128(X1, X3);
	X2 = _mm_clmulepi64_si128(X2, X0, 0x10);
	X2 = _mm_and_si128(X2, X3);
	X2 = _mm_clmulepi64_si128(X2, X0, 0x00);
	X1 = _mm_xor_si128(X1, X2);
	return static_cast<uint32>(_mm_extract_epi32(X1, 1));
}

__attribute__((target("pclmul,sse4.1"))) uint32 FoldCrc32(const uint8* Buf, int64 Len, uint32 Crc)
{
	const __m128i X1 = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(Buf + 0x00)),
		_mm_cvtsi32_si128(static_cast<int>(Crc)));
	const __m128i X2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Buf + 0x10));
	const __m128i X3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Buf + 0x20));
	const __m128i X4 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Buf + 0x30));
	return FinishFold(X1, X2, X3, X4, Buf + 64, Len - 64);
}

// The same folding four times wider (VPCLMULQDQ on 512-bit registers): sixteen 128-bit lanes fold 256 bytes per
// step, then the four registers fold into one 64-byte state (the K1K2 step of the narrow loop) that FinishFold
// continues. Len is a multiple of 16, at least 256.
__attribute__((target("avx512f,avx512vl,vpclmulqdq,pclmul,sse4.1"))) __m512i FoldWide(__m512i Acc, __m512i Constants,
	__m512i Next)
{
	const __m512i Low = _mm512_clmulepi64_epi128(Acc, Constants, 0x00);
	const __m512i High = _mm512_clmulepi64_epi128(Acc, Constants, 0x11);
	return _mm512_ternarylogic_epi64(Low, High, Next, 0x96); // Low ^ High ^ Next
}
__attribute__((target("avx512f,avx512vl,vpclmulqdq,pclmul,sse4.1"))) uint32 FoldCrc32Wide(const uint8* Buf, int64 Len,
	uint32 Crc)
{
	// Each constant pair once per 128-bit lane; the seed in the lowest 32 bits only.
	alignas(64) static const uint64 K256[] = {0x011542778a, 0x01322d1430, 0x011542778a, 0x01322d1430, 0x011542778a,
		0x01322d1430, 0x011542778a, 0x01322d1430}; // x^2080, x^2016: 256 bytes ahead
	alignas(64) static const uint64 K64[] = {K1K2[0], K1K2[1], K1K2[0], K1K2[1], K1K2[0], K1K2[1], K1K2[0], K1K2[1]};
	alignas(64) const uint32 Seed[16] = {Crc};
	const __m512i Ahead256 = _mm512_load_si512(K256);
	const __m512i Ahead64 = _mm512_load_si512(K64);
	__m512i Z0 = _mm512_xor_si512(_mm512_loadu_si512(Buf + 0x00), _mm512_load_si512(Seed));
	__m512i Z1 = _mm512_loadu_si512(Buf + 0x40);
	__m512i Z2 = _mm512_loadu_si512(Buf + 0x80);
	__m512i Z3 = _mm512_loadu_si512(Buf + 0xC0);
	Buf += 256;
	Len -= 256;
	while (Len >= 256)
	{
		Z0 = FoldWide(Z0, Ahead256, _mm512_loadu_si512(Buf + 0x00));
		Z1 = FoldWide(Z1, Ahead256, _mm512_loadu_si512(Buf + 0x40));
		Z2 = FoldWide(Z2, Ahead256, _mm512_loadu_si512(Buf + 0x80));
		Z3 = FoldWide(Z3, Ahead256, _mm512_loadu_si512(Buf + 0xC0));
		Buf += 256;
		Len -= 256;
	}
	Z1 = FoldWide(Z0, Ahead64, Z1);
	Z2 = FoldWide(Z1, Ahead64, Z2);
	Z3 = FoldWide(Z2, Ahead64, Z3);
	alignas(64) __m128i Lanes[4];
	_mm512_store_si512(Lanes, Z3);
	return FinishFold(Lanes[0], Lanes[1], Lanes[2], Lanes[3], Buf, Len);
}

bool CanFold()
{
	static const bool bCan = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
	return bCan;
}

// Below this many bytes the narrow folding is as quick (the wide one needs at least 256).
constexpr int64 MinWideFoldBytes = 512;

bool CanFoldWide()
{
	static const bool bCan = CanFold() && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl")
		&& __builtin_cpu_supports("vpclmulqdq");
	return bCan;
}
#endif
} // namespace

uint32 FCrc::MemCrc32(const void* Data, int64 Length, uint32 Crc)
{
	if (Data == nullptr || Length <= 0)
	{
		return Crc;
	}
	const Bytef* Bytes = static_cast<const Bytef*>(Data);
	uLong Running = Crc;
#if KV_CRC_FOLDING
	if (Length >= MinFoldBytes && CanFold())
	{
		const int64 Folded = Length & FoldBlockMask;
		const uint32 Folding = ~static_cast<uint32>(Running);
		Running = ~(Folded >= MinWideFoldBytes && CanFoldWide() ? FoldCrc32Wide(Bytes, Folded, Folding)
																: FoldCrc32(Bytes, Folded, Folding))
			& 0xFFFFFFFFu;
		Bytes += Folded;
		Length -= Folded;
	}
#endif
	while (Length > 0)
	{
		const int64 Slice = Length < MaxSliceBytes ? Length : MaxSliceBytes;
		Running = crc32(Running, Bytes, static_cast<uInt>(Slice));
		Bytes += Slice;
		Length -= Slice;
	}
	return static_cast<uint32>(Running);
}

uint32 FCrc::StrCrc32(const TCHAR* Text, uint32 Crc)
{
	if (Text == nullptr)
	{
		return Crc;
	}
	int32 NumUnits = 0;
	while (Text[NumUnits] != 0)
	{
		++NumUnits;
	}
	return StrCrc32Units(Text, NumUnits, Crc);
}

uint32 FCrc::StrCrc32Units(const TCHAR* Units, int32 NumUnits, uint32 Crc)
{
	if (Units == nullptr || NumUnits <= 0)
	{
		return Crc;
	}
	uint8 Widened[WidenBatchUnits * BytesPerWidenedUnit] = {};
	uint32 Running = Crc;
	for (int32 Start = 0; Start < NumUnits; Start += WidenBatchUnits)
	{
		const int32 Batch = NumUnits - Start < WidenBatchUnits ? NumUnits - Start : WidenBatchUnits;
		for (int32 Index = 0; Index < Batch; ++Index)
		{
			const uint16 Unit = static_cast<uint16>(Units[Start + Index]);
			uint8* Out = Widened + Index * BytesPerWidenedUnit;
			Out[0] = static_cast<uint8>(Unit & 0xFFu);
			Out[1] = static_cast<uint8>(Unit >> 8);
			Out[2] = 0;
			Out[3] = 0;
		}
		Running = MemCrc32(Widened, static_cast<int64>(Batch) * BytesPerWidenedUnit, Running);
	}
	return Running;
}
