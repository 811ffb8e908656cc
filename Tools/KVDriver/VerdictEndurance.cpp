// The endurance check's own verdict ("endurance"): the metrics and the receipt the build process leaves in
// Evidence, and the newest snapshot of each long-history store, decoded here byte by byte. Args: "folder", the
// profile folder under the root ("Automation"). The expectations are the check's own figures: histories of 128,
// 512 and 2048 orders made from one base profile (so the pieces grow by the step in orders and the mod copies by
// twice it), and a 2048 store that then gained a crafted piece and three orders (a craft, a kit, a cancelled
// craft) and carries 1024 settled runs.

#include "DriverEvidence.h"
#include "DriverVerdict.h"

#include <cstdint>
#include <string>

namespace
{
using KVDriver::FJson;

constexpr long long Counts[] = {128, 512, 2048};
constexpr long long StoreOrders[] = {128, 512, 2051}; // the 2048 store gained the check's three orders
constexpr long long ReceiptOrders = 2051;
constexpr long long ReceiptResolved = 1024;
constexpr const char* MetricsFile = "Evidence/endurance-metrics.json";
constexpr const char* ReceiptFile = "Evidence/endurance-expected.json";
constexpr const char* MetricsMembers[] = {"pieces", "mods", "orders", "lastFullSaveMs"};
constexpr const char* ReceiptMembers[] = {"payloadCRC", "pieces", "mods", "orders", "resolved"};

// Snapshot layout: four little-endian words (magic, version, payload length, CRC-32 of the payload), then the
// payload, whose first word in version 2 is the order count.
constexpr const char SnapshotMagic[] = "10VK";
constexpr uint32_t WrittenVersion = 2;
constexpr size_t HeaderBytes = 16;

std::string Join(const std::string& Folder, const std::string& Name)
{
	return Folder.empty() ? Name : Folder + "/" + Name;
}

// A whole number held by Value (a JSON integer, or a float with no fraction), in OutNumber.
bool AsWholeNumber(const FJson& Value, long long& OutNumber)
{
	if (Value.is_number_integer())
	{
		OutNumber = Value.get<long long>();
		return true;
	}
	if (Value.is_number_float())
	{
		const double Number = Value.get<double>();
		if (Number == static_cast<double>(static_cast<long long>(Number)))
		{
			OutNumber = static_cast<long long>(Number);
			return true;
		}
	}
	return false;
}

// Reads the named members of Object as whole numbers into OutNumbers.
template <size_t N>
std::string WholeMembers(const std::string& Where, const FJson& Object, const char* const (&Names)[N],
	long long (&OutNumbers)[N])
{
	for (size_t Index = 0; Index < N; ++Index)
	{
		if (!AsWholeNumber(Object.at(Names[Index]), OutNumbers[Index]))
		{
			return Where + ": \"" + Names[Index] + "\" is not a whole number";
		}
	}
	return std::string();
}

// The metrics: per count its pieces, mods, orders and a non-negative save time, in order. OutLast gets the pieces
// and mods of the 2048 history.
std::string CheckMetrics(const KVDriver::FVerdictContext& Context, const std::string& Folder,
	long long (&OutLastPiecesAndMods)[2])
{
	const std::string Relative = Join(Folder, MetricsFile);
	FJson Metrics;
	const char* const CountNames[] = {"128", "512", "2048"};
	std::string Fault = KVDriver::ReadEvidenceObject(Context, Relative, CountNames, Metrics);
	if (!Fault.empty())
	{
		return Fault;
	}
	long long PreviousCount = 0;
	long long PreviousPieces = 0;
	long long PreviousMods = 0;
	for (size_t Index = 0; Index < std::size(Counts); ++Index)
	{
		const std::string Where = Relative + " \"" + CountNames[Index] + "\"";
		const FJson& Row = Metrics.at(CountNames[Index]);
		if (!Row.is_object())
		{
			return Where + ": not an object";
		}
		if (Row.size() != std::size(MetricsMembers))
		{
			return Where + ": " + std::to_string(Row.size()) + " members, expected 4";
		}
		size_t Position = 0;
		for (auto Member = Row.begin(); Member != Row.end(); ++Member, ++Position)
		{
			if (Member.key() != MetricsMembers[Position])
			{
				return Where + ": member " + std::to_string(Position) + " is \"" + Member.key() + "\"";
			}
		}
		const char* const WholeNames[] = {"pieces", "mods", "orders"};
		long long Numbers[3] = {};
		Fault = WholeMembers(Where, Row, WholeNames, Numbers);
		if (!Fault.empty())
		{
			return Fault;
		}
		const long long Pieces = Numbers[0];
		const long long Mods = Numbers[1];
		const long long Orders = Numbers[2];
		if (Orders != Counts[Index])
		{
			return Where + ": \"orders\" " + std::to_string(Orders) + ", expected " + std::to_string(Counts[Index]);
		}
		if (Pieces < Counts[Index] || Mods < 2 * Counts[Index])
		{
			return Where + ": fewer pieces or mods than the history adds";
		}
		if (Index > 0)
		{
			const long long Step = Counts[Index] - PreviousCount;
			if (Pieces - PreviousPieces != Step)
			{
				return Where + ": \"pieces\" grew by " + std::to_string(Pieces - PreviousPieces) + ", expected "
					+ std::to_string(Step);
			}
			if (Mods - PreviousMods != 2 * Step)
			{
				return Where + ": \"mods\" grew by " + std::to_string(Mods - PreviousMods) + ", expected "
					+ std::to_string(2 * Step);
			}
		}
		const FJson& SaveMs = Row.at("lastFullSaveMs");
		if (!SaveMs.is_number() || SaveMs.get<double>() < 0.0)
		{
			return Where + ": \"lastFullSaveMs\" is not a number of at least 0";
		}
		PreviousCount = Counts[Index];
		PreviousPieces = Pieces;
		PreviousMods = Mods;
	}
	OutLastPiecesAndMods[0] = PreviousPieces;
	OutLastPiecesAndMods[1] = PreviousMods;
	return std::string();
}

// The receipt of the 2048 profile: its CRC as a 32-bit number, one piece more than the metrics counted (the
// collected craft), the same mods, the check's orders and the settled runs.
std::string CheckReceipt(const KVDriver::FVerdictContext& Context, const std::string& Folder,
	const long long (&LastPiecesAndMods)[2])
{
	const std::string Relative = Join(Folder, ReceiptFile);
	FJson Receipt;
	std::string Fault = KVDriver::ReadEvidenceObject(Context, Relative, ReceiptMembers, Receipt);
	if (!Fault.empty())
	{
		return Fault;
	}
	long long Numbers[std::size(ReceiptMembers)] = {};
	Fault = WholeMembers(Relative, Receipt, ReceiptMembers, Numbers);
	if (!Fault.empty())
	{
		return Fault;
	}
	const long long Expected[] = {Numbers[0], LastPiecesAndMods[0] + 1, LastPiecesAndMods[1], ReceiptOrders,
		ReceiptResolved};
	if (Numbers[0] < 0 || Numbers[0] > 0xFFFFFFFFll)
	{
		return Relative + ": \"payloadCRC\" is not a 32-bit number";
	}
	for (size_t Index = 1; Index < std::size(ReceiptMembers); ++Index)
	{
		if (Numbers[Index] != Expected[Index])
		{
			return Relative + ": \"" + ReceiptMembers[Index] + "\" " + std::to_string(Numbers[Index]) + ", expected "
				+ std::to_string(Expected[Index]);
		}
	}
	return std::string();
}

// One store's current.kvs: magic, version 2, the payload length, the payload's CRC-32 and the order count.
std::string CheckSnapshot(const KVDriver::FVerdictContext& Context, const std::string& Relative, long long Orders)
{
	std::string Bytes;
	std::string Error;
	if (!KVDriver::ReadRootFile(Context, Relative, Bytes, Error))
	{
		return Relative + ": " + Error;
	}
	if (Bytes.size() < HeaderBytes + 4)
	{
		return Relative + ": " + std::to_string(Bytes.size()) + " bytes, too short for a header and an order count";
	}
	if (Bytes.compare(0, 4, SnapshotMagic) != 0)
	{
		return Relative + ": the file does not start with \"10VK\"";
	}
	const uint32_t Version = KVDriver::ReadLittleEndian32(Bytes, 4);
	if (Version != WrittenVersion)
	{
		return Relative + ": version " + std::to_string(Version) + ", expected 2";
	}
	const uint32_t Length = KVDriver::ReadLittleEndian32(Bytes, 8);
	if (Length != Bytes.size() - HeaderBytes)
	{
		return Relative + ": payload length " + std::to_string(Length) + ", the file holds "
			+ std::to_string(Bytes.size() - HeaderBytes);
	}
	const uint32_t Crc = KVDriver::ReadLittleEndian32(Bytes, 12);
	if (Crc != KVDriver::Crc32(Bytes, HeaderBytes))
	{
		return Relative + ": the header's CRC-32 does not match the payload";
	}
	const uint32_t OrderCount = KVDriver::ReadLittleEndian32(Bytes, HeaderBytes);
	if (OrderCount != static_cast<uint64_t>(Orders))
	{
		return Relative + ": " + std::to_string(OrderCount) + " orders, expected " + std::to_string(Orders);
	}
	return std::string();
}

std::string CheckEndurance(const KVDriver::FVerdictContext& Context)
{
	const FJson* const FolderArg =
		Context.Args.is_object() && Context.Args.contains("folder") ? &Context.Args.at("folder") : nullptr;
	if (FolderArg == nullptr || !FolderArg->is_string())
	{
		return "args: \"folder\" (the profile folder under the root) is missing";
	}
	const std::string Folder = FolderArg->get<std::string>();
	long long LastPiecesAndMods[2] = {};
	std::string Fault = CheckMetrics(Context, Folder, LastPiecesAndMods);
	if (Fault.empty())
	{
		Fault = CheckReceipt(Context, Folder, LastPiecesAndMods);
	}
	for (size_t Index = 0; Fault.empty() && Index < std::size(Counts); ++Index)
	{
		Fault = CheckSnapshot(Context, Join(Folder, "Long-" + std::to_string(Counts[Index]) + "/current.kvs"),
			StoreOrders[Index]);
	}
	return Fault;
}
} // namespace

KV_DRIVER_VERDICT("endurance", CheckEndurance);
