// KVContentGen: writes the game's own content into a content folder, as the build's content step:
//   KVContentGen <ContentDir>
// <ContentDir>/Prototype/S_<Name>.wav      44.1 kHz mono 16-bit sounds, one per name the game plays
// <ContentDir>/Prototype/M_Prototype.kvmat the tint material (vector parameter "Tint", white)
// <ContentDir>/Prototype/M_Sky.kvmat       the unlit, two-sided sky material
// <ContentDir>/Consolidation/S_<Name>.wav  48 kHz mono 16-bit sounds of the technical-sample set
// <ContentDir>/Consolidation/SM_Armor.kvmesh the armour plate mesh (JSON)
// Every file is written beside its final name and then renamed over it. Exit code 0 on success, 1 on any failure
// (one line on stderr naming the file).

#include "ArmorMesh.h"
#include "SoundSynth.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace
{
constexpr int BitsPerSample = 16;
constexpr uint16_t PcmFormatTag = 1;
constexpr uint16_t MonoChannels = 1;

void AppendTag(std::vector<uint8_t>& Out, const char* Tag)
{
	Out.insert(Out.end(), Tag, Tag + 4);
}

void AppendUInt32(std::vector<uint8_t>& Out, uint32_t Value)
{
	for (int Shift = 0; Shift < 32; Shift += 8)
	{
		Out.push_back(static_cast<uint8_t>(Value >> Shift));
	}
}

void AppendUInt16(std::vector<uint8_t>& Out, uint16_t Value)
{
	Out.push_back(static_cast<uint8_t>(Value));
	Out.push_back(static_cast<uint8_t>(Value >> 8));
}

// RIFF WAVE: "fmt " (PCM), then our "kvpr" chunk (the concurrency priority as a little-endian float32, which
// other readers skip), then "data".
std::vector<uint8_t> EncodeWave(const FSynthSound& Sound)
{
	const uint32_t DataBytes = static_cast<uint32_t>(Sound.Samples.size() * sizeof(int16_t));
	const uint16_t BlockAlign = MonoChannels * BitsPerSample / 8;
	std::vector<uint8_t> Out;
	AppendTag(Out, "RIFF");
	AppendUInt32(Out, 4 + (8 + 16) + (8 + 4) + (8 + DataBytes));
	AppendTag(Out, "WAVE");
	AppendTag(Out, "fmt ");
	AppendUInt32(Out, 16);
	AppendUInt16(Out, PcmFormatTag);
	AppendUInt16(Out, MonoChannels);
	AppendUInt32(Out, static_cast<uint32_t>(Sound.SampleRateHz));
	AppendUInt32(Out, static_cast<uint32_t>(Sound.SampleRateHz) * BlockAlign);
	AppendUInt16(Out, BlockAlign);
	AppendUInt16(Out, BitsPerSample);
	AppendTag(Out, "kvpr");
	AppendUInt32(Out, 4);
	uint32_t PriorityBits = 0;
	std::memcpy(&PriorityBits, &Sound.Priority, sizeof(PriorityBits));
	AppendUInt32(Out, PriorityBits);
	AppendTag(Out, "data");
	AppendUInt32(Out, DataBytes);
	for (const int16_t Sample : Sound.Samples)
	{
		AppendUInt16(Out, static_cast<uint16_t>(Sample));
	}
	return Out;
}

bool WriteFile(const std::filesystem::path& Path, const void* Data, size_t NumBytes)
{
	std::error_code Error;
	std::filesystem::create_directories(Path.parent_path(), Error);
	if (Error)
	{
		std::fprintf(stderr, "KVContentGen: cannot create '%s': %s\n", Path.parent_path().c_str(),
			Error.message().c_str());
		return false;
	}
	std::filesystem::path Staged = Path;
	Staged += ".writing";
	{
		std::ofstream Stream(Staged, std::ios::binary | std::ios::trunc);
		Stream.write(static_cast<const char*>(Data), static_cast<std::streamsize>(NumBytes));
		Stream.close();
		if (!Stream)
		{
			std::fprintf(stderr, "KVContentGen: cannot write '%s'\n", Staged.c_str());
			return false;
		}
	}
	std::filesystem::rename(Staged, Path, Error);
	if (Error)
	{
		std::fprintf(stderr, "KVContentGen: cannot move '%s' over '%s': %s\n", Staged.c_str(), Path.c_str(),
			Error.message().c_str());
		return false;
	}
	return true;
}

bool WriteText(const std::filesystem::path& Path, const std::string& Text)
{
	return WriteFile(Path, Text.data(), Text.size());
}

bool WriteSoundSet(const std::filesystem::path& ContentDir, const char* Folder, ESoundSet Set)
{
	for (const std::string& Name : GetSoundNames())
	{
		FSynthSound Sound;
		if (!SynthesiseSound(Name, Set, Sound))
		{
			std::fprintf(stderr, "KVContentGen: no recipe for '%s'\n", Name.c_str());
			return false;
		}
		const std::vector<uint8_t> Bytes = EncodeWave(Sound);
		if (!WriteFile(ContentDir / Folder / ("S_" + Name + ".wav"), Bytes.data(), Bytes.size()))
		{
			return false;
		}
	}
	return true;
}

// The material files (JSON): shading model, sidedness and the vector parameters with their defaults (linear RGBA).
constexpr const char* PrototypeMaterialJson = "{\n"
											  "\t\"format\": \"KVMaterial\",\n"
											  "\t\"version\": 1,\n"
											  "\t\"shadingModel\": \"DefaultLit\",\n"
											  "\t\"twoSided\": false,\n"
											  "\t\"vectorParameters\": {\"Tint\": [1, 1, 1, 1]}\n"
											  "}\n";

constexpr const char* SkyMaterialJson =
	"{\n"
	"\t\"format\": \"KVMaterial\",\n"
	"\t\"version\": 1,\n"
	"\t\"shadingModel\": \"Unlit\",\n"
	"\t\"twoSided\": true,\n"
	"\t\"vectorParameters\": {\"ZenithColor\": [0.16, 0.3, 0.58, 1], \"HorizonColor\": [0.68, 0.76, 0.84, 1]}\n"
	"}\n";
} // namespace

int main(int ArgumentCount, char** Arguments)
{
	if (ArgumentCount != 2)
	{
		std::fprintf(stderr, "usage: KVContentGen <ContentDir>\n");
		return 1;
	}
	const std::filesystem::path ContentDir = Arguments[1];
	const bool bWritten = WriteSoundSet(ContentDir, "Prototype", ESoundSet::Prototype)
		&& WriteSoundSet(ContentDir, "Consolidation", ESoundSet::Consolidation)
		&& WriteText(ContentDir / "Prototype" / "M_Prototype.kvmat", PrototypeMaterialJson)
		&& WriteText(ContentDir / "Prototype" / "M_Sky.kvmat", SkyMaterialJson)
		&& WriteText(ContentDir / "Consolidation" / "SM_Armor.kvmesh", WriteMeshJson(BuildArmorMesh()));
	return bWritten ? 0 : 1;
}
