// The report-cache check's own verdict: every store it names under the cache folder holds run reports in the
// writer's form, read here without the game: each "Reports/<32 upper-case hex>.json" is UTF-8 without a byte-order
// mark, condensed (no blank outside a string), one JSON object with no repeated key, "origin" "AUTOMATED" and the
// "runId" of its file name.
//
// {"verify": "report_cache_reports", "args": {"folder": "Automation/ReportCache", "stores": ["stable_reuse", ...]}}

#include "DriverEvidence.h"
#include "DriverTable.h"
#include "DriverVerdict.h"

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <system_error>
#include <vector>

namespace
{
using KVDriver::FJson;

// Whether Text holds no blank, tab or line end outside its strings (the condensed writer's form).
bool IsCondensed(const std::string& Text)
{
	bool bInString = false;
	bool bEscaped = false;
	for (const char Char : Text)
	{
		if (bInString)
		{
			if (bEscaped)
			{
				bEscaped = false;
			}
			else if (Char == '\\')
			{
				bEscaped = true;
			}
			else if (Char == '"')
			{
				bInString = false;
			}
			continue;
		}
		if (Char == '"')
		{
			bInString = true;
		}
		else if (Char == ' ' || Char == '\t' || Char == '\r' || Char == '\n')
		{
			return false;
		}
	}
	return true;
}

// The fault of one report file, or empty.
std::string CheckReport(const KVDriver::FVerdictContext& Context, const std::string& Relative, const std::string& Id)
{
	std::string Text;
	FJson Report;
	if (std::string Fault = KVDriver::ReadEvidenceObject(Context, Relative, KVDriver::EEvidenceEncoding::Utf8,
			KVDriver::ELineEnds::Any, Report, &Text);
		!Fault.empty())
	{
		return Fault;
	}
	if (!IsCondensed(Text))
	{
		return Relative + ": not condensed";
	}
	const auto Origin = Report.find("origin");
	if (Origin == Report.end() || !Origin->is_string() || Origin->get<std::string>() != "AUTOMATED")
	{
		return Relative + ": \"origin\" is not \"AUTOMATED\"";
	}
	const auto RunId = Report.find("runId");
	if (RunId == Report.end() || !RunId->is_string() || RunId->get<std::string>() != Id)
	{
		return Relative + ": \"runId\" is not " + Id;
	}
	return std::string();
}

// The fault of one store's Reports folder, or empty; at least one report must be there.
std::string CheckStore(const KVDriver::FVerdictContext& Context, const std::string& Store)
{
	static const std::regex ReportName("[0-9A-F]{32}\\.json");
	const std::string Relative = Store + "/Reports";
	std::error_code Error;
	std::vector<std::string> Names;
	for (std::filesystem::directory_iterator It(Context.Root + "/" + Relative, Error), End; !Error && It != End;
		 It.increment(Error))
	{
		Names.push_back(It->path().filename().string());
		if (!It->is_regular_file() || It->is_symlink())
		{
			return Relative + "/" + Names.back() + ": not a plain file";
		}
	}
	if (Error)
	{
		return Relative + ": " + Error.message();
	}
	if (Names.empty())
	{
		return Relative + ": no report";
	}
	std::sort(Names.begin(), Names.end());
	for (const std::string& Name : Names)
	{
		if (!std::regex_match(Name, ReportName))
		{
			return Relative + "/" + Name + ": not a report name";
		}
		const std::string Fault = CheckReport(Context, Relative + "/" + Name, Name.substr(0, 32));
		if (!Fault.empty())
		{
			return Fault;
		}
	}
	return std::string();
}

std::string CheckReportCacheReports(const KVDriver::FVerdictContext& Context)
{
	const auto Folder = Context.Args.find("folder");
	const auto Stores = Context.Args.find("stores");
	if (Folder == Context.Args.end() || !Folder->is_string() || Stores == Context.Args.end() || !Stores->is_array()
		|| Stores->empty())
	{
		return "args need \"folder\" (text) and \"stores\" (names)";
	}
	for (const FJson& Store : *Stores)
	{
		if (!Store.is_string()
			|| !KVDriver::IsSafeRelativePath(Folder->get<std::string>() + "/" + Store.get<std::string>()))
		{
			return "unsafe store " + Store.dump();
		}
		const std::string Fault = CheckStore(Context, Folder->get<std::string>() + "/" + Store.get<std::string>());
		if (!Fault.empty())
		{
			return Fault;
		}
	}
	return std::string();
}
} // namespace

KV_DRIVER_VERDICT("report_cache_reports", CheckReportCacheReports)
