// The consolidation check's root, judged with the driver's own reading: each legacy store's hand-written
// version-1 snapshot (magic "10VK" on disk, version 1, the payload's length and CRC-32), its commit record equal
// to the compact store's and well formed (string CRC recomputed), the restored "preferences.json", and the two
// screenshots' PNG size.
//
// args: {"sizes": [128, ...], "screenshots": ["Automation/Evidence/x.png", ...], "width": 1280, "height": 720}

#include "DriverVerdict.h"

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
using KVDriver::FJson;
using KVDriver::FVerdictContext;

constexpr const char* Folder = "Automation";
constexpr size_t HeaderBytes = 16;
// The explicit length 8 keeps the three zero bytes; without it the string would end after the 01
// byte and the comparison would cover only part of the version word.
const std::string VersionOneStart("10VK\x01\x00\x00\x00", 8);

// The marker's string CRC: every character of the decimal text as a 32-bit little-endian word.
uint32_t StringCrc(const std::string& Text)
{
	std::string Wide;
	for (const char Character : Text)
	{
		// Each character takes four bytes, so the text "12" is summed as 31 00 00 00 32 00 00 00.
		Wide += std::string(1, Character) + std::string(3, '\0');
	}
	return KVDriver::Crc32(Wide);
}

// "" when Text is "KV1 <decimal> <8 lower-case hex digits>" with a matching CRC.
std::string CheckMarker(const std::string& Text)
{
	std::vector<std::string> Parts;
	std::string Part;
	// The added space closes the last part, which would otherwise never be stored. Repeated spaces
	// yield no empty parts, but a line break is no separator: after the CRC it makes that part
	// nine characters long, and the marker is refused.
	for (const char Character : Text + " ")
	{
		if (Character == ' ')
		{
			if (!Part.empty())
			{
				Parts.push_back(Part);
			}
			Part.clear();
		}
		else
		{
			Part += Character;
		}
	}
	if (Parts.size() != 3 || Parts[0] != "KV1" || Parts[1].empty() || Parts[2].size() != 8)
	{
		return "not \"KV1 <epoch> <crc>\"";
	}
	for (const char Digit : Parts[1])
	{
		// The cast matters because isdigit is undefined for a negative char. A sign fails here
		// too, so "-1" is no epoch.
		if (std::isdigit(static_cast<unsigned char>(Digit)) == 0)
		{
			return "epoch is not decimal";
		}
	}
	// Eight digits and the terminating zero. The format pads with zeros, so a CRC of 0x1A must be
	// written "0000001a".
	char Expected[9] = {};
	std::snprintf(Expected, sizeof(Expected), "%08x", StringCrc(Parts[1]));
	return Parts[2] == Expected ? std::string() : "string CRC " + Parts[2] + ", expected " + Expected;
}

std::string CheckLegacyStore(const FVerdictContext& Context, const std::string& Size)
{
	const std::string Legacy = std::string(Folder) + "/Legacy/" + Size + "/";
	const std::string Compact = std::string(Folder) + "/Compact/" + Size + "/";
	std::string Snapshot;
	std::string Error;
	if (!KVDriver::ReadRootFile(Context, Legacy + "current.kvs", Snapshot, Error))
	{
		return Error;
	}
	// This size test must come first: it keeps the word reads at 8 and 12 inside the file and the
	// subtraction below from wrapping around.
	if (Snapshot.size() < HeaderBytes || Snapshot.compare(0, VersionOneStart.size(), VersionOneStart) != 0)
	{
		return Legacy + "current.kvs does not begin 31 30 56 4B 01 00 00 00";
	}
	// A file of 116 bytes must state 100 here; a bare 16-byte header must state 0.
	if (KVDriver::ReadLittleEndian32(Snapshot, 8) != Snapshot.size() - HeaderBytes)
	{
		return Legacy + "current.kvs: length word differs from its payload";
	}
	if (KVDriver::ReadLittleEndian32(Snapshot, 12) != KVDriver::Crc32(Snapshot, HeaderBytes))
	{
		return Legacy + "current.kvs: CRC-32 word differs from its payload";
	}
	std::string LegacyMarker;
	std::string CompactMarker;
	if (!KVDriver::ReadRootFile(Context, Legacy + "commit.epoch", LegacyMarker, Error)
		|| !KVDriver::ReadRootFile(Context, Compact + "commit.epoch", CompactMarker, Error))
	{
		return Error;
	}
	// The texts must match byte for byte, so the form check that follows on the legacy marker
	// holds for the compact one as well.
	if (LegacyMarker != CompactMarker)
	{
		return Legacy + "commit.epoch \"" + LegacyMarker + "\" differs from the compact store's \"" + CompactMarker
			+ "\"";
	}
	const std::string MarkerFault = CheckMarker(LegacyMarker);
	return MarkerFault.empty() ? std::string() : Legacy + "commit.epoch: " + MarkerFault;
}

std::string CheckPreferences(const FVerdictContext& Context)
{
	std::string Bytes;
	std::string Error;
	if (!KVDriver::ReadRootFile(Context, std::string(Folder) + "/preferences.json", Bytes, Error))
	{
		return Error;
	}
	// With exceptions off, malformed text gives a discarded value, which is not an object and so
	// ends in the message below.
	const FJson Preferences = FJson::parse(Bytes, nullptr, false);
	if (!Preferences.is_object() || !Preferences.contains("routeVariant") || !Preferences.contains("technicalSamples"))
	{
		return "preferences.json lacks routeVariant or technicalSamples";
	}
	// JSON numbers compare by value, so 0.0 also passes as 0, while false or "0" does not.
	if (Preferences["routeVariant"] != 0 || Preferences["technicalSamples"] != false)
	{
		return "preferences.json holds routeVariant " + Preferences["routeVariant"].dump() + " and technicalSamples "
			+ Preferences["technicalSamples"].dump() + ", not the restored 0 and false";
	}
	return std::string();
}

std::string CheckConsolidationRoot(const FVerdictContext& Context)
{
	const FJson& Args = Context.Args;
	// Args is const, and its operator[] must not be used with an absent key, so contains has to
	// come first.
	if (!Args.is_object() || !Args.contains("sizes") || !Args["sizes"].is_array())
	{
		return "args need \"sizes\"";
	}
	for (const FJson& Size : Args["sizes"])
	{
		// The parser stores only non-negative integer literals as unsigned, so -1 and 128.0 are
		// both refused.
		if (!Size.is_number_unsigned())
		{
			return "a size is not a whole number";
		}
		const std::string Fault = CheckLegacyStore(Context, std::to_string(Size.get<unsigned>()));
		if (!Fault.empty())
		{
			return Fault;
		}
	}
	if (const std::string Fault = CheckPreferences(Context); !Fault.empty())
	{
		return Fault;
	}
	// The default applies only when the key is absent.
	const uint32_t Width = Args.value("width", 1280u);
	const uint32_t Height = Args.value("height", 720u);
	// Without "screenshots" the loop runs over an empty array and no picture is checked.
	for (const FJson& Path : Args.value("screenshots", FJson::array()))
	{
		if (!Path.is_string())
		{
			return "a screenshot path is not a text";
		}
		if (const std::string Fault = KVDriver::CheckPngSize(Context, Path.get<std::string>(), Width, Height);
			!Fault.empty())
		{
			return Fault;
		}
	}
	return std::string();
}
} // namespace

KV_DRIVER_VERDICT("consolidation_root", CheckConsolidationRoot)
