// The active-persistence check's own verdicts, read with plain C++ and nlohmann only: the six-state metrics, the
// donor snapshots' headers and order counts, the crash receipt, and the profile folder at the kill and after the
// verification. Paths are relative to the save root; the game's folder is "Automation".

#include "DriverVerdict.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
using KVDriver::FJson;
using KVDriver::FVerdictContext;

constexpr const char* Folder = "Automation";
constexpr const char* Evidence = "Automation/Evidence";
constexpr uint32_t SnapshotMagic = 0x4B563031u; // the bytes "10VK"
constexpr uint32_t SnapshotVersion = 2;
constexpr size_t SnapshotHeaderBytes = 16;
constexpr size_t BankEntries = 6;

const std::vector<std::string> StateNames = {"dense", "flight", "downed", "protected", "extraction", "settled"};
const std::vector<std::string> RowMembers = {"state", "orders", "frameBeforeSaveMs", "snapshotAndSaveMs",
	"validationMs", "serializationMs", "publicationMs", "reportMs"};
const std::vector<std::string> ReceiptMembers = {"before", "expectedResolved", "after", "bank"};
// Crash points killed before the settlement's snapshot is staged, and those after its epoch is committed; in
// between (serialization to staged) the committed epoch is one below the one the save carries.
const std::vector<std::string> EpochBelowPoints = {"serialization", "publication", "publication-partial", "staged"};

// A JSON object read from an 8-bit evidence file; empty text on success.
std::string ReadJsonObject(const FVerdictContext& Context, const std::string& Relative, FJson& OutJson)
{
	std::string Bytes;
	std::string Error;
	if (!KVDriver::ReadRootFile(Context, Relative, Bytes, Error))
	{
		return Relative + ": " + Error;
	}
	for (const char Byte : Bytes)
	{
		if (static_cast<unsigned char>(Byte) >= 128)
		{
			return Relative + ": not 8-bit text";
		}
	}
	OutJson = FJson::parse(Bytes, nullptr, false);
	if (OutJson.is_discarded() || !OutJson.is_object())
	{
		return Relative + ": not a JSON object";
	}
	return {};
}

std::string ExpectMembersInOrder(const FJson& Object, const std::vector<std::string>& Names, const std::string& What)
{
	std::vector<std::string> Keys;
	for (auto It = Object.begin(); It != Object.end(); ++It)
	{
		Keys.push_back(It.key());
	}
	if (Keys != Names)
	{
		return What + ": members are not exactly the expected ones in order";
	}
	return {};
}

bool IsInList(const std::vector<std::string>& List, const std::string& Value)
{
	for (const std::string& Item : List)
	{
		if (Item == Value)
		{
			return true;
		}
	}
	return false;
}

std::string LowerCase(std::string Text)
{
	for (char& Character : Text)
	{
		if (Character >= 'A' && Character <= 'Z')
		{
			Character = static_cast<char>(Character - 'A' + 'a');
		}
	}
	return Text;
}

std::string CheckMetrics(const FVerdictContext& Context)
{
	if (!Context.Args.contains("orders") || !Context.Args["orders"].is_number_integer())
	{
		return "args: \"orders\" missing";
	}
	const int64_t Orders = Context.Args["orders"].get<int64_t>();
	FJson Metrics;
	const std::string Path = std::string(Evidence) + "/active-metrics.json";
	if (std::string Error = ReadJsonObject(Context, Path, Metrics); !Error.empty())
	{
		return Error;
	}
	if (std::string Error = ExpectMembersInOrder(Metrics, {"saves", "syntheticSurvivalNotHumanBalance"}, Path);
		!Error.empty())
	{
		return Error;
	}
	if (Metrics["syntheticSurvivalNotHumanBalance"] != true)
	{
		return Path + ": syntheticSurvivalNotHumanBalance is not true";
	}
	const FJson& Saves = Metrics["saves"];
	if (!Saves.is_array() || Saves.size() != StateNames.size())
	{
		return Path + ": saves is not an array of six rows";
	}
	for (size_t Index = 0; Index < StateNames.size(); ++Index)
	{
		const FJson& Row = Saves[Index];
		const std::string What = Path + " row " + std::to_string(Index);
		if (!Row.is_object())
		{
			return What + ": not an object";
		}
		if (std::string Error = ExpectMembersInOrder(Row, RowMembers, What); !Error.empty())
		{
			return Error;
		}
		if (Row["state"] != StateNames[Index])
		{
			return What + ": state is not \"" + StateNames[Index] + "\"";
		}
		if (!Row["orders"].is_number_integer() || Row["orders"].get<int64_t>() != Orders)
		{
			return What + ": orders is not " + std::to_string(Orders);
		}
		for (size_t Member = 2; Member < RowMembers.size(); ++Member)
		{
			const FJson& Value = Row[RowMembers[Member]];
			if (!Value.is_number() || Value.get<double>() < 0.0)
			{
				return What + ": " + RowMembers[Member] + " is not a number at least 0";
			}
		}
	}
	return {};
}

// The header of a version-2 snapshot in Bytes: magic, version, payload length and the payload's CRC-32.
std::string CheckSnapshotHeader(const std::string& Bytes, const std::string& Relative)
{
	if (Bytes.size() < SnapshotHeaderBytes + 4)
	{
		return Relative + ": shorter than a header and an order count";
	}
	if (KVDriver::ReadLittleEndian32(Bytes, 0) != SnapshotMagic)
	{
		return Relative + ": magic is not \"10VK\"";
	}
	if (KVDriver::ReadLittleEndian32(Bytes, 4) != SnapshotVersion)
	{
		return Relative + ": version is not 2";
	}
	if (KVDriver::ReadLittleEndian32(Bytes, 8) != Bytes.size() - SnapshotHeaderBytes)
	{
		return Relative + ": payload length does not match the file";
	}
	if (KVDriver::ReadLittleEndian32(Bytes, 12) != KVDriver::Crc32(Bytes, SnapshotHeaderBytes))
	{
		return Relative + ": payload CRC-32 does not match";
	}
	return {};
}

// A whole version-2 snapshot whose payload opens with ExpectedOrders orders.
std::string CheckSnapshot(const FVerdictContext& Context, const std::string& Relative, int64_t ExpectedOrders)
{
	std::string Bytes;
	std::string Error;
	if (!KVDriver::ReadRootFile(Context, Relative, Bytes, Error))
	{
		return Relative + ": " + Error;
	}
	if (std::string HeaderError = CheckSnapshotHeader(Bytes, Relative); !HeaderError.empty())
	{
		return HeaderError;
	}
	if (static_cast<int64_t>(KVDriver::ReadLittleEndian32(Bytes, SnapshotHeaderBytes)) != ExpectedOrders)
	{
		return Relative + ": order count is not " + std::to_string(ExpectedOrders);
	}
	return {};
}

std::string CheckDonors(const FVerdictContext& Context)
{
	for (const int64_t Count : {128, 512, 2048})
	{
		const std::string Path = std::string(Folder) + "/Donors/" + std::to_string(Count) + "/current.kvs";
		if (std::string Error = CheckSnapshot(Context, Path, Count); !Error.empty())
		{
			return Error;
		}
	}
	return {};
}

// The number of commit.epoch ("KV1 <epoch> <crc>"); false when the text has another form.
bool ReadEpoch(const FVerdictContext& Context, int64_t& OutEpoch, std::string& OutError)
{
	std::string Text;
	const std::string Path = std::string(Folder) + "/commit.epoch";
	if (!KVDriver::ReadRootFile(Context, Path, Text, OutError))
	{
		return false;
	}
	if (Text.rfind("KV1 ", 0) != 0)
	{
		OutError = Path + ": not a KV1 marker";
		return false;
	}
	char* End = nullptr;
	const long long Value = std::strtoll(Text.c_str() + 4, &End, 10);
	if (End == Text.c_str() + 4 || *End != ' ')
	{
		OutError = Path + ": no epoch number";
		return false;
	}
	OutEpoch = Value;
	return true;
}

std::string PointArgument(const FVerdictContext& Context, std::string& OutPoint)
{
	if (!Context.Args.contains("point") || !Context.Args["point"].is_string())
	{
		return "args: \"point\" missing";
	}
	OutPoint = Context.Args["point"].get<std::string>();
	return {};
}

// Between the kill and the verification: the marker names the point, the committed epoch sits where our store's
// order puts it, a half-written staged snapshot only at "publication-partial", and the report's staged file only
// at "report-partial".
std::string CheckKilledFolder(const FVerdictContext& Context)
{
	std::string Point;
	if (std::string Error = PointArgument(Context, Point); !Error.empty())
	{
		return Error;
	}
	FJson Marker;
	const std::string MarkerPath = std::string(Evidence) + "/save-checkpoint.ready.json";
	if (std::string Error = ReadJsonObject(Context, MarkerPath, Marker); !Error.empty())
	{
		return Error;
	}
	if (!Marker.contains("phase") || Marker["phase"] != Point)
	{
		return MarkerPath + ": phase is not \"" + Point + "\"";
	}
	if (!Marker.contains("epoch") || !Marker["epoch"].is_number_integer())
	{
		return MarkerPath + ": no epoch";
	}
	int64_t Epoch = 0;
	std::string Error;
	if (!ReadEpoch(Context, Epoch, Error))
	{
		return Error;
	}
	const int64_t Expected = Marker["epoch"].get<int64_t>() - (IsInList(EpochBelowPoints, LowerCase(Point)) ? 1 : 0);
	if (Epoch != Expected)
	{
		return "commit.epoch holds " + std::to_string(Epoch) + ", expected " + std::to_string(Expected);
	}

	const std::string Staged = std::string(Folder) + "/current.kvs.writing";
	std::string StagedBytes;
	if (KVDriver::ReadRootFile(Context, Staged, StagedBytes, Error))
	{
		const std::string StagedError = CheckSnapshotHeader(StagedBytes, Staged);
		const bool bTorn = !StagedError.empty();
		if (bTorn != (LowerCase(Point) == "publication-partial"))
		{
			return bTorn ? StagedError : Staged + " is complete at " + Point;
		}
	}

	std::error_code Code;
	int Reports = 0;
	int StagedReports = 0;
	for (const auto& Entry : std::filesystem::directory_iterator(Context.Root + "/" + Folder + "/Reports", Code))
	{
		const std::string Name = Entry.path().filename().string();
		const bool bStaged = Name.size() > 13 && Name.compare(Name.size() - 13, 13, ".json.writing") == 0;
		StagedReports += bStaged ? 1 : 0;
		Reports += !bStaged && Name.size() > 5 && Name.compare(Name.size() - 5, 5, ".json") == 0 ? 1 : 0;
	}
	if (Code || Reports != 1)
	{
		return "Automation/Reports does not hold exactly one report";
	}
	if (StagedReports != (LowerCase(Point) == "report-partial" ? 1 : 0))
	{
		return "Automation/Reports: " + std::to_string(StagedReports) + " staged reports at " + Point;
	}
	return {};
}

// After the verification: the receipt's four members in order, resolved, six bank numbers; the crash process
// wrote no case record of its own (it was killed).
std::string CheckReceipt(const FVerdictContext& Context)
{
	FJson Receipt;
	const std::string Path = std::string(Evidence) + "/fault-expected.json";
	if (std::string Error = ReadJsonObject(Context, Path, Receipt); !Error.empty())
	{
		return Error;
	}
	if (std::string Error = ExpectMembersInOrder(Receipt, ReceiptMembers, Path); !Error.empty())
	{
		return Error;
	}
	if (!Receipt["before"].is_string() || !Receipt["after"].is_string())
	{
		return Path + ": before and after must be texts";
	}
	if (Receipt["expectedResolved"] != true)
	{
		return Path + ": expectedResolved is not true";
	}
	const FJson& Bank = Receipt["bank"];
	if (!Bank.is_array() || Bank.size() != BankEntries)
	{
		return Path + ": bank is not six entries";
	}
	for (const FJson& Amount : Bank)
	{
		if (!Amount.is_number())
		{
			return Path + ": bank holds a value that is not a number";
		}
	}
	if (std::filesystem::exists(Context.Root + "/" + Evidence + "/active-crash.json"))
	{
		return "the crash process wrote active-crash.json: it was not stopped in the save";
	}
	return {};
}
} // namespace

KV_DRIVER_VERDICT("active_metrics", CheckMetrics)
KV_DRIVER_VERDICT("active_donors", CheckDonors)
KV_DRIVER_VERDICT("active_killed_folder", CheckKilledFolder)
KV_DRIVER_VERDICT("active_receipt", CheckReceipt)
