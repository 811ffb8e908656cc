// The first-expedition check's own verdict, read without the game: the cost record is 8-bit text (every byte
// below 128), one object whose probe flag is true and whose "128", "512" and "2048" entries each hold finite
// "uncachedMeanMs" and "cachedMeanMs"; every named screenshot is a PNG whose IHDR gives the expected size.
//
// {"verify": "first_expedition", "args": {"costs": "Automation/Evidence/serialization-costs.json",
//  "screenshots": ["Automation/Evidence/heritage-optional.png", ...], "width": 1280, "height": 720}}

#include "DriverEvidence.h"
#include "DriverTable.h"
#include "DriverVerdict.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <string>

namespace
{
using KVDriver::FJson;

constexpr const char* ProbeFlag = "nameEncodingModesCaseUnicodeNumberAndBoundExact";
constexpr const char* Sizes[] = {"128", "512", "2048"};
constexpr const char* Means[] = {"uncachedMeanMs", "cachedMeanMs"};
// The PNG signature, then the IHDR chunk: length 13, "IHDR", width and height big-endian.
const std::string PngSignature = "\x89PNG\r\n\x1A\n";
constexpr size_t IhdrTypeOffset = 12;
constexpr size_t IhdrWidthOffset = 16;
constexpr size_t IhdrHeightOffset = 20;
constexpr size_t IhdrEnd = 24;

uint32_t ReadBigEndian32(const std::string& Bytes, size_t Offset)
{
	uint32_t Value = 0;
	for (size_t Index = 0; Index < 4; ++Index)
	{
		Value = (Value << 8) | static_cast<unsigned char>(Bytes[Offset + Index]);
	}
	return Value;
}

std::string CheckCosts(const KVDriver::FVerdictContext& Context, const std::string& Relative)
{
	std::string Bytes;
	std::string Text;
	std::string Error;
	FJson Costs;
	if (!KVDriver::ReadRootFile(Context, Relative, Bytes, Error)
		|| !KVDriver::DecodeEvidenceText(Bytes, KVDriver::EEvidenceEncoding::Auto, Text, Error)
		|| !KVDriver::ParseObject(Text, Costs, Error))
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
	const auto Flag = Costs.find(ProbeFlag);
	if (Flag == Costs.end() || !Flag->is_boolean() || !Flag->get<bool>())
	{
		return Relative + ": \"" + ProbeFlag + "\" is not true";
	}
	for (const char* Size : Sizes)
	{
		const auto Entry = Costs.find(Size);
		if (Entry == Costs.end() || !Entry->is_object())
		{
			return Relative + ": no \"" + Size + "\" entry";
		}
		for (const char* Mean : Means)
		{
			const auto Value = Entry->find(Mean);
			if (Value == Entry->end() || !Value->is_number() || !std::isfinite(Value->get<double>()))
			{
				return Relative + ": \"" + Size + "\" has no finite \"" + Mean + "\"";
			}
		}
	}
	return std::string();
}

std::string CheckScreenshot(const KVDriver::FVerdictContext& Context, const std::string& Relative, uint32_t Width,
	uint32_t Height)
{
	std::string Bytes;
	std::string Error;
	if (!KVDriver::ReadRootFile(Context, Relative, Bytes, Error))
	{
		return Relative + ": " + Error;
	}
	if (Bytes.size() < IhdrEnd || Bytes.compare(0, PngSignature.size(), PngSignature) != 0
		|| Bytes.compare(IhdrTypeOffset, 4, "IHDR") != 0)
	{
		return Relative + ": not a PNG";
	}
	const uint32_t FoundWidth = ReadBigEndian32(Bytes, IhdrWidthOffset);
	const uint32_t FoundHeight = ReadBigEndian32(Bytes, IhdrHeightOffset);
	if (FoundWidth != Width || FoundHeight != Height)
	{
		return Relative + ": " + std::to_string(FoundWidth) + " x " + std::to_string(FoundHeight);
	}
	return std::string();
}

std::string CheckFirstExpedition(const KVDriver::FVerdictContext& Context)
{
	const FJson& Args = Context.Args;
	if (!Args.is_object() || !Args.contains("costs") || !Args["costs"].is_string() || !Args.contains("screenshots")
		|| !Args["screenshots"].is_array() || !Args.contains("width") || !Args["width"].is_number_unsigned()
		|| !Args.contains("height") || !Args["height"].is_number_unsigned())
	{
		return "args need \"costs\", \"screenshots\", \"width\" and \"height\"";
	}
	std::string Fault = CheckCosts(Context, Args["costs"].get<std::string>());
	for (const FJson& Shot : Args["screenshots"])
	{
		if (!Fault.empty())
		{
			break;
		}
		Fault = Shot.is_string() ? CheckScreenshot(Context, Shot.get<std::string>(), Args["width"].get<uint32_t>(),
					Args["height"].get<uint32_t>())
								 : "a screenshot name is not a text";
	}
	return Fault;
}
} // namespace

KV_DRIVER_VERDICT("first_expedition", CheckFirstExpedition)

namespace
{
// The historical row's after-exit verdict: every report of the fixture folder has its namesake in the root's
// folder, whose members equal the fixture's one by one, except the listed ones (the orders snapshot the writer
// refreshes), and which holds no member the fixture lacks outside that list.
//
// {"verify": "historical_report", "args": {"fixture": "HistoricalReport/Profile/Reports", "folder":
//  "Automation/Reports", "except": ["ordersSnapshotSequence", ...]}}
std::string ReadObject(const std::string& Path, FJson& OutObject)
{
	std::string Bytes;
	std::string Text;
	std::string Error;
	if (!KVDriver::ReadFileCapped(Path, Bytes, Error)
		|| !KVDriver::DecodeEvidenceText(Bytes, KVDriver::EEvidenceEncoding::Utf8, Text, Error)
		|| !KVDriver::ParseObject(Text, OutObject, Error))
	{
		return Path + ": " + Error;
	}
	return std::string();
}

std::string CheckHistoricalReport(const KVDriver::FVerdictContext& Context)
{
	const FJson& Args = Context.Args;
	if (!Args.is_object() || !Args.contains("fixture") || !Args["fixture"].is_string() || !Args.contains("folder")
		|| !Args["folder"].is_string() || !Args.contains("except") || !Args["except"].is_array()
		|| Context.FixturesDir.empty() || !KVDriver::IsSafeRelativePath(Args["fixture"].get<std::string>())
		|| !KVDriver::IsSafeRelativePath(Args["folder"].get<std::string>()))
	{
		return "args need \"fixture\", \"folder\" and \"except\", and the fixtures folder";
	}
	const auto IsExcepted = [&Args](const std::string& Key)
	{
		for (const FJson& Name : Args["except"])
		{
			if (Name.is_string() && Name.get<std::string>() == Key)
			{
				return true;
			}
		}
		return false;
	};
	std::error_code Error;
	int Reports = 0;
	for (std::filesystem::directory_iterator It(Context.FixturesDir + "/" + Args["fixture"].get<std::string>(), Error),
		 End;
		 !Error && It != End; It.increment(Error))
	{
		const std::string Name = It->path().filename().string();
		FJson Fixture;
		FJson Written;
		std::string Fault = ReadObject(It->path().string(), Fixture);
		if (Fault.empty())
		{
			Fault = ReadObject(Context.Root + "/" + Args["folder"].get<std::string>() + "/" + Name, Written);
		}
		if (!Fault.empty())
		{
			return Fault;
		}
		for (auto Member = Fixture.begin(); Member != Fixture.end(); ++Member)
		{
			const auto Found = Written.find(Member.key());
			if (!IsExcepted(Member.key()) && (Found == Written.end() || *Found != Member.value()))
			{
				return Name + ": \"" + Member.key() + "\" differs from the fixture";
			}
		}
		for (auto Member = Written.begin(); Member != Written.end(); ++Member)
		{
			if (!IsExcepted(Member.key()) && !Fixture.contains(Member.key()))
			{
				return Name + ": \"" + Member.key() + "\" is not in the fixture";
			}
		}
		++Reports;
	}
	if (Error || Reports == 0)
	{
		return "no fixture report under " + Args["fixture"].get<std::string>();
	}
	return std::string();
}
} // namespace

KV_DRIVER_VERDICT("historical_report", CheckHistoricalReport)
