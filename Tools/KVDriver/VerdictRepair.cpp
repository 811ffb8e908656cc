// The repair check's own verdicts, read with plain C++ and nlohmann only.
// "repair_arc": the arc case's receipt "arc-expected.json" (8-bit, CR LF, exactly the nine members in order, the
// three vectors as "X=%.3f Y=%.3f Z=%.3f", the inventory as eight upper-case hex digits, whole ids) and the
// inventory blobs "arc-inventory-<phase>.bin" of every phase in args "phases", non-empty and byte-identical.
// "repair_snapshot": a version-1 snapshot (args "file"): the magic bytes "10VK", version 1, the payload length
// equal to the bytes after the 16-byte header and the CRC-32 of those bytes; args "min_bytes"/"max_bytes" bound it.
// Both take args "folder", the profile folder under the root ("Automation"; empty for the root itself).

#include "DriverEvidence.h"
#include "DriverVerdict.h"

#include <cstdint>
#include <regex>
#include <string>

namespace
{
using KVDriver::FJson;

// Both this path and the blob paths built in CheckArc sit below the profile folder, so Join has to
// prefix them before they are read.
constexpr const char* ReceiptFile = "Evidence/arc-expected.json";
constexpr const char* ReceiptMembers[] = {"id", "flight", "location", "velocity", "acceleration", "inventory",
	"next_id", "expected_health", "expected_damage"};
constexpr const char* VectorMembers[] = {"location", "velocity", "acceleration"};
constexpr const char SnapshotMagic[] = "10VK";
constexpr uint32_t SnapshotVersion = 1;
// Four 32-bit words fill the header: magic at offset 0, version at 4, payload length at 8, CRC at
// 12. The payload starts at 16.
constexpr size_t HeaderBytes = 16;

// An empty folder must not leave a leading slash, which would turn the relative path into an
// absolute one.
std::string Join(const std::string& Folder, const std::string& Name)
{
	return Folder.empty() ? Name : Folder + "/" + Name;
}

// A missing "folder", or one that is not a text, falls back to "Automation"; an empty text is kept
// and means the root.
std::string FolderArg(const KVDriver::FVerdictContext& Context)
{
	const auto Found = Context.Args.find("folder");
	return Found != Context.Args.end() && Found->is_string() ? Found->get<std::string>() : std::string("Automation");
}

// Returns the first fault found, or an empty text. The at() lookups throw on an absent member, so
// ReadEvidenceObject has to come first with the member list.
std::string CheckReceipt(const KVDriver::FVerdictContext& Context, const std::string& Relative)
{
	FJson Receipt;
	if (std::string Fault = KVDriver::ReadEvidenceObject(Context, Relative, ReceiptMembers, Receipt); !Fault.empty())
	{
		return Fault;
	}
	// regex_match must cover the whole text: "X=-0.500 Y=12.000 Z=3.250" passes, while "X=.5", a
	// plus sign, two decimals or trailing blanks fail.
	const std::regex Vector("X=-?[0-9]+\\.[0-9]{3} Y=-?[0-9]+\\.[0-9]{3} Z=-?[0-9]+\\.[0-9]{3}");
	for (const char* Name : VectorMembers)
	{
		const FJson& Value = Receipt.at(Name);
		if (!Value.is_string() || !std::regex_match(Value.get<std::string>(), Vector))
		{
			return Relative + ": \"" + Name + "\" is not a vector text: " + Value.dump();
		}
	}
	const FJson& Inventory = Receipt.at("inventory");
	if (!Inventory.is_string() || !std::regex_match(Inventory.get<std::string>(), std::regex("[0-9A-F]{8}")))
	{
		return Relative + ": \"inventory\" is not eight upper-case hex digits: " + Inventory.dump();
	}
	for (const char* Name : {"id", "next_id"})
	{
		const FJson& Value = Receipt.at(Name);
		// The type test runs before get, and a JSON 5.0 is refused because it parses as a
		// floating-point number.
		if (!Value.is_number_integer() || Value.get<long long>() < 1)
		{
			return Relative + ": \"" + Name + "\" is not a positive whole number: " + Value.dump();
		}
	}
	// Strictly above: id 7 with next_id 7 fails, with 8 it passes.
	if (Receipt.at("next_id").get<long long>() <= Receipt.at("id").get<long long>())
	{
		return Relative + ": \"next_id\" does not lie above the shot's id";
	}
	for (const char* Name : {"flight", "expected_health", "expected_damage"})
	{
		if (!Receipt.at(Name).is_number())
		{
			return Relative + ": \"" + Name + "\" is not a number";
		}
	}
	if (!(Receipt.at("flight").get<double>() > 0.0))
	{
		return Relative + ": \"flight\" is not above 0";
	}
	return std::string();
}

// The receipt is judged before "phases" is even looked at. Each later blob is compared with the
// first one only, which is enough to prove them all equal; a single phase is just tested for being
// non-empty.
std::string CheckArc(const KVDriver::FVerdictContext& Context)
{
	const std::string Folder = FolderArg(Context);
	std::string Fault = CheckReceipt(Context, Join(Folder, ReceiptFile));
	if (!Fault.empty())
	{
		return Fault;
	}
	const auto Phases = Context.Args.find("phases");
	if (Phases == Context.Args.end() || !Phases->is_array() || Phases->empty())
	{
		return "args: \"phases\" must list the phases whose blobs are compared";
	}
	std::string First;
	std::string FirstName;
	for (const FJson& Phase : *Phases)
	{
		if (!Phase.is_string())
		{
			return "args: a phase that is not a text";
		}
		const std::string Relative = Join(Folder, "Evidence/arc-inventory-" + Phase.get<std::string>() + ".bin");
		std::string Bytes;
		std::string Error;
		if (!KVDriver::ReadRootFile(Context, Relative, Bytes, Error))
		{
			return Relative + ": " + Error;
		}
		// Without this test, blobs that are all empty would count as identical.
		if (Bytes.empty())
		{
			return Relative + ": empty";
		}
		// Relative always holds the fixed file name part, so an empty FirstName marks the first
		// pass reliably.
		if (FirstName.empty())
		{
			First = Bytes;
			FirstName = Relative;
		}
		else if (Bytes != First)
		{
			return Relative + ": differs from " + FirstName;
		}
	}
	return std::string();
}

// The checks build on each other: size before any header word is read, then magic, version, length
// and CRC, and the optional bounds last.
std::string CheckSnapshot(const KVDriver::FVerdictContext& Context)
{
	const auto File = Context.Args.find("file");
	if (File == Context.Args.end() || !File->is_string())
	{
		return "args: \"file\" names the snapshot";
	}
	const std::string Relative = Join(FolderArg(Context), File->get<std::string>());
	std::string Bytes;
	std::string Error;
	if (!KVDriver::ReadRootFile(Context, Relative, Bytes, Error))
	{
		return Relative + ": " + Error;
	}
	// A file of exactly 16 bytes is refused too. Past this point the reads at offsets 4, 8 and 12
	// stay inside Bytes.
	if (Bytes.size() <= HeaderBytes)
	{
		return Relative + ": " + std::to_string(Bytes.size()) + " bytes, no payload after the header";
	}
	if (Bytes.compare(0, 4, SnapshotMagic) != 0)
	{
		return Relative + ": the magic is not \"10VK\"";
	}
	if (KVDriver::ReadLittleEndian32(Bytes, 4) != SnapshotVersion)
	{
		return Relative + ": version " + std::to_string(KVDriver::ReadLittleEndian32(Bytes, 4)) + ", expected 1";
	}
	// A 100-byte file must say 84 here, so both a cut-off file and one with extra bytes at its end
	// fail.
	if (KVDriver::ReadLittleEndian32(Bytes, 8) != Bytes.size() - HeaderBytes)
	{
		return Relative + ": the payload length word does not match the file";
	}
	// The sum starts after the header, so it does not cover the magic, version and length words;
	// those have their own checks above.
	if (KVDriver::ReadLittleEndian32(Bytes, 12) != KVDriver::Crc32(Bytes, HeaderBytes))
	{
		return Relative + ": the CRC-32 word does not match the payload";
	}
	// Either bound may be left out. Both are inclusive and measure the whole file, header
	// included: with "min_bytes" 100, 100 bytes pass and 99 fail.
	for (const char* Bound : {"min_bytes", "max_bytes"})
	{
		const auto Found = Context.Args.find(Bound);
		if (Found == Context.Args.end())
		{
			continue;
		}
		if (!Found->is_number_integer())
		{
			return std::string("args: \"") + Bound + "\" is not a whole number";
		}
		const long long Limit = Found->get<long long>();
		const long long Size = static_cast<long long>(Bytes.size());
		// Bound becomes a std::string so that the texts are compared, not the pointers.
		if (std::string(Bound) == "min_bytes" ? Size < Limit : Size > Limit)
		{
			return Relative + ": " + std::to_string(Size) + " bytes, outside " + Bound + " " + std::to_string(Limit);
		}
	}
	return std::string();
}
} // namespace

KV_DRIVER_VERDICT("repair_arc", CheckArc);
KV_DRIVER_VERDICT("repair_snapshot", CheckSnapshot);
