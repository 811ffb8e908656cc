/*
 * Decodes sound, mesh and material files from memory into plain structs. ReadWave walks the binary
 * chunks itself, while ReadMesh and ReadMaterial go through ParseJsonRoot and then pull out fields
 * with small helpers that set OutError when they fail. Each reader collects its result in locals
 * and hands it to the output parameter as its last step, so a failure halfway never reaches the
 * caller's struct. Nothing is kept between calls.
 */
#include "ContentFileReader.h"

#include "Core/JsonSerializer.h"
#include "Engine/SoundWave.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr int32 ChunkHeaderBytes = 8;
constexpr int32 RiffHeaderBytes = 12;
constexpr int32 PcmFormatBytes = 16;
constexpr uint16 PcmFormatTag = 1;
constexpr uint16 BitsPerSample = 16;
constexpr int32 PriorityChunkBytes = 4;
constexpr float MaxPriority = 100.0f;

// Puts the low byte first whatever the byte order of the machine: 0x44, 0xAC gives 0xAC44, or
// 44100. The caller must make sure that both bytes exist.
uint16 ReadUInt16(const uint8* Bytes)
{
	return static_cast<uint16>(Bytes[0] | (Bytes[1] << 8));
}

// Each byte is widened before the shift; otherwise it would be promoted to a signed int, and a top
// byte of 0x80 or more would reach the sign bit.
uint32 ReadUInt32(const uint8* Bytes)
{
	return static_cast<uint32>(Bytes[0]) | (static_cast<uint32>(Bytes[1]) << 8) | (static_cast<uint32>(Bytes[2]) << 16)
		| (static_cast<uint32>(Bytes[3]) << 24);
}

// Compares exactly four bytes without a terminator, so tags shorter than four letters are padded,
// as in "fmt ".
bool HasTag(const uint8* Bytes, const char* Tag)
{
	return std::memcmp(Bytes, Tag, 4) == 0;
}

// OutRoot is set only after the format name and the version have both matched, so callers may use
// it without a null check once this returns true.
bool ParseJsonRoot(std::string_view Utf8, const TCHAR* Format, TSharedPtr<FJsonObject>& OutRoot, FString& OutError)
{
	FJsonParseOptions Options;
	Options.MaxInputUnits = FContentFileReader::MaxFileSizeBytes;
	FJsonParseResult Result;
	TSharedPtr<FJsonObject> Root;
	if (!FJsonSerializer::DeserializeObjectUtf8(Utf8, Root, Options, &Result))
	{
		OutError = FString::Printf(TEXT("not a JSON object: %s"), *Result.Message);
		return false;
	}
	FString FoundFormat;
	int32 Version = 0;
	if (!Root->TryGetStringField(TEXT("format"), FoundFormat) || FoundFormat != Format)
	{
		OutError = FString::Printf(TEXT("\"format\" is not \"%s\""), Format);
		return false;
	}
	if (!Root->TryGetInt32Field(TEXT("version"), Version) || Version != 1)
	{
		OutError = TEXT("\"version\" is not 1");
		return false;
	}
	OutRoot = Root;
	return true;
}

// Every item of the array field Key as a finite number; at most MaxCount of them.
bool ReadNumbers(const FJsonObject& Object, const TCHAR* Key, int32 MaxCount, TArray<double>& OutNumbers,
	FString& OutError)
{
	const FJsonValueArray* Items = nullptr;
	// The count is checked before any item is copied, so an oversized array is refused at once.
	if (!Object.TryGetArrayField(Key, Items) || Items->Num() > MaxCount)
	{
		OutError = FString::Printf(TEXT("\"%s\" is not an array of at most %d numbers"), Key, MaxCount);
		return false;
	}
	OutNumbers.Reset();
	for (const TSharedPtr<FJsonValue>& Item : *Items)
	{
		double Value = 0.0;
		if (!Item.IsValid() || !Item->TryGetNumber(Value) || !std::isfinite(Value))
		{
			OutError = FString::Printf(TEXT("\"%s\" holds an item that is not a finite number"), Key);
			return false;
		}
		OutNumbers.Add(Value);
	}
	return true;
}

bool ReadVectors(const FJsonObject& Object, const TCHAR* Key, TArray<FVector>& OutVectors, FString& OutError)
{
	TArray<double> Numbers;
	if (!ReadNumbers(Object, Key, 3 * FStaticMeshRenderData::MaxVerticesPerLOD, Numbers, OutError))
	{
		return false;
	}
	// The loop below reads three numbers at a time; 7 numbers would make it read past the end, so
	// leftovers are refused first.
	if (Numbers.Num() % 3 != 0)
	{
		OutError = FString::Printf(TEXT("\"%s\" does not hold whole x, y, z triples"), Key);
		return false;
	}
	OutVectors.Reset();
	for (int32 Index = 0; Index < Numbers.Num(); Index += 3)
	{
		OutVectors.Add(FVector(Numbers[Index], Numbers[Index + 1], Numbers[Index + 2]));
	}
	return true;
}

// Checks the type but no range: a negative number passes here.
bool ReadInt(const FJsonObject& Object, const TCHAR* Key, int32& OutValue, FString& OutError)
{
	if (!Object.TryGetInt32Field(Key, OutValue))
	{
		OutError = FString::Printf(TEXT("\"%s\" is not a whole number"), Key);
		return false;
	}
	return true;
}

// Positions and normals replace what OutLod held, but indices and sections are appended, so it
// must arrive empty. After a failure it may be partly filled, which does no harm because ReadMesh
// then drops its local mesh.
bool ReadLod(const FJsonObject& Object, FStaticMeshLODResources& OutLod, FString& OutError)
{
	if (!ReadVectors(Object, TEXT("positions"), OutLod.Positions, OutError)
		|| !ReadVectors(Object, TEXT("normals"), OutLod.Normals, OutError))
	{
		return false;
	}
	const FJsonValueArray* Indices = nullptr;
	constexpr int32 MaxIndices = 3 * FStaticMeshRenderData::MaxVerticesPerLOD;
	if (!Object.TryGetArrayField(TEXT("indices"), Indices) || Indices->Num() > MaxIndices)
	{
		OutError = TEXT("\"indices\" is not an array of whole numbers");
		return false;
	}
	for (const TSharedPtr<FJsonValue>& Item : *Indices)
	{
		int64 Index = 0;
		// Read as 64 bits so that the full unsigned 32-bit range fits and negatives can be seen.
		// Cast straight to uint32, -1 would turn into 4294967295.
		if (!Item.IsValid() || !Item->TryGetInt64(Index) || Index < 0 || Index > 0xffffffffll)
		{
			OutError = TEXT("\"indices\" holds an item that is not an unsigned whole number");
			return false;
		}
		OutLod.Indices.Add(static_cast<uint32>(Index));
	}
	const FJsonValueArray* Sections = nullptr;
	if (!Object.TryGetArrayField(TEXT("sections"), Sections)
		|| Sections->Num() > FStaticMeshRenderData::MaxSectionsPerLOD)
	{
		OutError = FString::Printf(TEXT("\"sections\" is not an array of at most %d objects"),
			FStaticMeshRenderData::MaxSectionsPerLOD);
		return false;
	}
	for (const TSharedPtr<FJsonValue>& Item : *Sections)
	{
		TSharedPtr<FJsonObject> SectionObject;
		if (!Item.IsValid() || !Item->TryGetObject(SectionObject))
		{
			OutError = TEXT("\"sections\" holds an item that is not an object");
			return false;
		}
		FStaticMeshSection& Section = OutLod.Sections.AddDefaulted_GetRef();
		if (!ReadInt(*SectionObject, TEXT("materialIndex"), Section.MaterialIndex, OutError)
			|| !ReadInt(*SectionObject, TEXT("firstIndex"), Section.FirstIndex, OutError)
			|| !ReadInt(*SectionObject, TEXT("numTriangles"), Section.NumTriangles, OutError))
		{
			return false;
		}
	}
	return true;
}
} // namespace

bool FContentFileReader::ReadWave(const TArray<uint8>& Bytes, FWaveFileData& OutWave, FString& OutError)
{
	const uint8* Data = Bytes.GetData();
	const int64 Size = Bytes.Num();
	// The size test comes first, so the tags are not read from a buffer too short to hold them.
	// The length stored in the header is not used; the array's real size bounds the walk.
	if (Size < RiffHeaderBytes || !HasTag(Data, "RIFF") || !HasTag(Data + 8, "WAVE"))
	{
		OutError = TEXT("not a RIFF WAVE file");
		return false;
	}
	bool bHasFormat = false;
	uint16 NumChannels = 0;
	uint32 SampleRate = 0;
	const uint8* SampleBytes = nullptr;
	int64 NumSampleBytes = 0;
	float Priority = USoundBase::DefaultPriority;
	int64 Position = RiffHeaderBytes;
	// A chunk of 5 bytes moves Position on by 8 + 5 + 1 = 14. When the final pad byte is absent,
	// Position ends one past Size; the signed difference is then -1 and the loop stops. A tail
	// shorter than a chunk header is ignored.
	while (Size - Position >= ChunkHeaderBytes)
	{
		const uint8* Chunk = Data + Position;
		// Held in 64 bits, since a stored length can exceed what int32 holds and would turn
		// negative there.
		const int64 ChunkBytes = ReadUInt32(Chunk + 4);
		const int64 Left = Size - Position - ChunkHeaderBytes;
		// With 100 bytes and a chunk at 36, 100 - 36 - 8 = 56 are left, so a claim of 57 is
		// refused. Later reads of Body rely on this check.
		if (ChunkBytes > Left)
		{
			OutError = FString::Printf(TEXT("chunk at byte %lld claims %lld bytes, %lld are left"),
				static_cast<long long>(Position), static_cast<long long>(ChunkBytes), static_cast<long long>(Left));
			return false;
		}
		const uint8* Body = Chunk + ChunkHeaderBytes;
		if (HasTag(Chunk, "fmt "))
		{
			// A longer format chunk is accepted and its extra bytes are skipped.
			if (ChunkBytes < PcmFormatBytes)
			{
				OutError = TEXT("the format chunk is too short");
				return false;
			}
			const uint16 FormatTag = ReadUInt16(Body);
			NumChannels = ReadUInt16(Body + 2);
			SampleRate = ReadUInt32(Body + 4);
			const uint16 BlockAlign = ReadUInt16(Body + 12);
			const uint16 Bits = ReadUInt16(Body + 14);
			if (FormatTag != PcmFormatTag || Bits != BitsPerSample)
			{
				OutError =
					FString::Printf(TEXT("format %u with %u bits per sample (16-bit PCM needed)"), FormatTag, Bits);
				return false;
			}
			// With two bytes per sample, mono needs blocks of 2 bytes and stereo blocks of 4.
			if (NumChannels < 1 || NumChannels > USoundWave::MaxChannels || BlockAlign != NumChannels * 2)
			{
				OutError = FString::Printf(TEXT("%u channels in blocks of %u bytes"), NumChannels, BlockAlign);
				return false;
			}
			if (SampleRate < static_cast<uint32>(USoundWave::MinSampleRate)
				|| SampleRate > static_cast<uint32>(USoundWave::MaxSampleRate))
			{
				OutError = FString::Printf(TEXT("sample rate %u Hz is out of range"), SampleRate);
				return false;
			}
			bHasFormat = true;
		}
		else if (HasTag(Chunk, "data"))
		{
			// Only remembered here and decoded after the loop, so the data chunk may come before
			// the format chunk. If there are several, the last one counts.
			SampleBytes = Body;
			NumSampleBytes = ChunkBytes;
		}
		else if (HasTag(Chunk, "kvpr"))
		{
			if (ChunkBytes != PriorityChunkBytes)
			{
				OutError = TEXT("the priority chunk is not 4 bytes");
				return false;
			}
			const uint32 Bits = ReadUInt32(Body);
			// Copies the bit pattern into the float, which avoids reading an integer through a
			// float pointer.
			std::memcpy(&Priority, &Bits, sizeof(Priority));
			// The finite test is needed because a NaN makes both range comparisons false and would
			// slip through them.
			if (!std::isfinite(Priority) || Priority < 0.0f || Priority > MaxPriority)
			{
				OutError = TEXT("the priority is not a number from 0 to 100");
				return false;
			}
		}
		// Chunks are padded to an even size; a missing pad byte at the very end is tolerated.
		Position += ChunkHeaderBytes + ChunkBytes + (ChunkBytes & 1);
	}
	if (!bHasFormat || SampleBytes == nullptr)
	{
		OutError = TEXT("the format or the data chunk is missing");
		return false;
	}
	// Not zero at this point, since bHasFormat is set only after the channel count has passed its
	// check. Six data bytes in stereo leave 6 % 4 = 2 and are refused.
	const int64 FrameBytes = 2 * static_cast<int64>(NumChannels);
	if (NumSampleBytes == 0 || NumSampleBytes % FrameBytes != 0)
	{
		OutError = FString::Printf(TEXT("%lld data bytes are not whole frames of %lld bytes"),
			static_cast<long long>(NumSampleBytes), static_cast<long long>(FrameBytes));
		return false;
	}
	TArray<int16> Samples;
	Samples.SetNum(static_cast<int32>(NumSampleBytes / 2));
	for (int32 Index = 0; Index < Samples.Num(); ++Index)
	{
		// The cast restores the sign: 0xFFFF becomes -1.
		Samples[Index] = static_cast<int16>(ReadUInt16(SampleBytes + 2 * static_cast<int64>(Index)));
	}
	OutWave.NumChannels = NumChannels;
	OutWave.SampleRate = static_cast<int32>(SampleRate);
	OutWave.Samples = std::move(Samples);
	OutWave.Priority = Priority;
	return true;
}

bool FContentFileReader::ReadMesh(std::string_view Utf8, FMeshFileData& OutMesh, FString& OutError)
{
	TSharedPtr<FJsonObject> Root;
	if (!ParseJsonRoot(Utf8, TEXT("KVStaticMesh"), Root, OutError))
	{
		return false;
	}
	FMeshFileData Mesh;
	const FJsonValueArray* Materials = nullptr;
	// At least one material is required, whereas an empty "lods" array passes its own check below
	// and is left to Validate.
	if (!Root->TryGetArrayField(TEXT("materials"), Materials) || Materials->IsEmpty()
		|| Materials->Num() > MaxMaterialSlots)
	{
		OutError = FString::Printf(TEXT("\"materials\" is not an array of 1 to %d paths"), MaxMaterialSlots);
		return false;
	}
	for (const TSharedPtr<FJsonValue>& Item : *Materials)
	{
		FString Path;
		if (!Item.IsValid() || !Item->TryGetString(Path))
		{
			OutError = TEXT("\"materials\" holds an item that is not a path");
			return false;
		}
		Mesh.MaterialPaths.Add(Path);
	}
	const FJsonValueArray* Lods = nullptr;
	if (!Root->TryGetArrayField(TEXT("lods"), Lods) || Lods->Num() > FStaticMeshRenderData::MaxLODs)
	{
		OutError =
			FString::Printf(TEXT("\"lods\" is not an array of at most %d objects"), FStaticMeshRenderData::MaxLODs);
		return false;
	}
	for (const TSharedPtr<FJsonValue>& Item : *Lods)
	{
		TSharedPtr<FJsonObject> LodObject;
		if (!Item.IsValid() || !Item->TryGetObject(LodObject))
		{
			OutError = TEXT("\"lods\" holds an item that is not an object");
			return false;
		}
		if (!ReadLod(*LodObject, Mesh.RenderData.LODResources.AddDefaulted_GetRef(), OutError))
		{
			return false;
		}
	}
	// Runs after all LODs are read, because it takes the final number of material slots.
	if (!Mesh.RenderData.Validate(Mesh.MaterialPaths.Num(), OutError))
	{
		return false;
	}
	OutMesh = std::move(Mesh);
	return true;
}

bool FContentFileReader::ReadMaterial(std::string_view Utf8, FMaterialFileData& OutMaterial, FString& OutError)
{
	TSharedPtr<FJsonObject> Root;
	if (!ParseJsonRoot(Utf8, TEXT("KVMaterial"), Root, OutError))
	{
		return false;
	}
	FMaterialFileData Material;
	FString ShadingModel;
	if (!Root->TryGetStringField(TEXT("shadingModel"), ShadingModel))
	{
		OutError = TEXT("\"shadingModel\" is missing");
		return false;
	}
	if (ShadingModel == TEXT("DefaultLit"))
	{
		Material.ShadingModel = EMaterialShadingModel::DefaultLit;
	}
	else if (ShadingModel == TEXT("Unlit"))
	{
		Material.ShadingModel = EMaterialShadingModel::Unlit;
	}
	else
	{
		OutError = FString::Printf(TEXT("unknown shading model \"%s\""), *ShadingModel);
		return false;
	}
	// Asking HasField first separates a missing field, which keeps the default of false, from one
	// of the wrong type, which is an error. "vectorParameters" is optional in the same way.
	if (Root->HasField(TEXT("twoSided")) && !Root->TryGetBoolField(TEXT("twoSided"), Material.bTwoSided))
	{
		OutError = TEXT("\"twoSided\" is not a boolean");
		return false;
	}
	TSharedPtr<FJsonObject> Parameters;
	if (Root->HasField(TEXT("vectorParameters")))
	{
		if (!Root->TryGetObjectField(TEXT("vectorParameters"), Parameters)
			|| Parameters->GetValues().Num() > MaxVectorParameters)
		{
			OutError = FString::Printf(TEXT("\"vectorParameters\" is not an object of at most %d colours"),
				MaxVectorParameters);
			return false;
		}
		for (const FJsonMember& Member : Parameters->GetValues())
		{
			TArray<double> Numbers;
			// ReadNumbers enforces the upper limit of 4 and the count test the lower limit of 3.
			// Its own message is replaced by one that fits both cases.
			if (!ReadNumbers(*Parameters, *Member.Key, 4, Numbers, OutError) || Numbers.Num() < 3)
			{
				OutError = FString::Printf(TEXT("vector parameter \"%s\" is not 3 or 4 numbers"), *Member.Key);
				return false;
			}
			// Three numbers give an opaque colour: 0.5, 0.2, 0.1 is stored with alpha 1.
			const float Alpha = Numbers.Num() == 4 ? static_cast<float>(Numbers[3]) : 1.0f;
			Material.VectorParameters.Add(FMaterialVectorParameter{FName(Member.Key),
				FLinearColor(static_cast<float>(Numbers[0]), static_cast<float>(Numbers[1]),
					static_cast<float>(Numbers[2]), Alpha)});
		}
	}
	OutMaterial = std::move(Material);
	return true;
}
