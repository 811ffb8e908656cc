#pragma once

// FContentFileReader: decodes the content folder's files (formats in docs/content.md). The bytes are outside
// input: every length is checked against what is left, every number and index against its range, and a refusal
// returns false with one English phrase in OutError and the output untouched.

#include "Core/Array.h"
#include "Core/CoreTypes.h"
#include "Core/LinearColor.h"
#include "Core/Name.h"
#include "Core/String.h"
#include "Engine/Material.h"
#include "Engine/SoundBase.h"
#include "Engine/StaticMeshRenderData.h"

#include <string_view>

struct FWaveFileData
{
	int32 NumChannels = 0;
	int32 SampleRate = 0;
	TArray<int16> Samples;                        // interleaved frames
	float Priority = USoundBase::DefaultPriority; // from the "kvpr" chunk when present
};

struct FMeshFileData
{
	TArray<FString> MaterialPaths; // default material of each slot, as object paths
	FStaticMeshRenderData RenderData;
};

struct FMaterialVectorParameter
{
	FName Name;
	FLinearColor Value;
};

struct FMaterialFileData
{
	EMaterialShadingModel ShadingModel = EMaterialShadingModel::DefaultLit;
	bool bTwoSided = false;
	TArray<FMaterialVectorParameter> VectorParameters;
};

struct FContentFileReader
{
	// Largest content file read (the game's are a few tens of kilobytes).
	static constexpr int64 MaxFileSizeBytes = 64 * 1024 * 1024;
	static constexpr int32 MaxMaterialSlots = 64;
	static constexpr int32 MaxVectorParameters = 64;

	// A RIFF WAVE file of 16-bit PCM, 1 or 2 channels, USoundWave's rate range, with at least one frame.
	[[nodiscard]] static bool ReadWave(const TArray<uint8>& Bytes, FWaveFileData& OutWave, FString& OutError);
	// A "KVStaticMesh" version 1 JSON text (UTF-8).
	[[nodiscard]] static bool ReadMesh(std::string_view Utf8, FMeshFileData& OutMesh, FString& OutError);
	// A "KVMaterial" version 1 JSON text (UTF-8).
	[[nodiscard]] static bool ReadMaterial(std::string_view Utf8, FMaterialFileData& OutMaterial, FString& OutError);
};
