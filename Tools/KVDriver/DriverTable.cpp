/*
 * Turns the text of a scenario table into checked FTable data. ParseTable parses the JSON and
 * hands each row to ReadScenario, which hands each step to ReadStep, which in turn calls
 * ReadEvidence and ReadMarker for the nested objects of a run. One FReader travels down the whole
 * descent and carries the error text and the place now being read, so a fault found at any depth
 * goes straight back up as false. Rows are built in a local table that reaches the caller only
 * when every one has passed.
 */
#include "DriverTable.h"

#include "DriverVerdict.h"

#include <cmath>
#include <regex>
#include <set>

namespace KVDriver
{
namespace
{
// Limits each part between slashes, not a whole path, because IsSafeRelativePath tests its parts
// one at a time.
constexpr size_t MaxNameChars = 128;

// Collects the first fault of a row; every reader below returns false once one is set.
struct FReader
{
	// Refers to ParseTable's OutError, which is cleared before reading starts; a non-empty text
	// means a fault is already recorded.
	std::string& Error;
	// Prefix of the message. It must be set before a row or step is read, since Fail copies it at
	// the moment of the fault.
	std::string Where;

	// Keeps the first message only, so an outer reader may call Fail again with a vaguer text
	// without hiding the exact cause. The constant false lets callers write "return Fail(...)" or
	// chain it after ||.
	bool Fail(const std::string& Message)
	{
		if (Error.empty())
		{
			Error = Where + ": " + Message;
		}
		return false;
	}

	// Refuses members outside Allowed, so a misspelt key never passes unnoticed.
	bool OnlyKeys(const FJson& Object, const std::set<std::string>& Allowed)
	{
		for (auto It = Object.begin(); It != Object.end(); ++It)
		{
			if (Allowed.count(It.key()) == 0)
			{
				return Fail("unknown member \"" + It.key() + "\"");
			}
		}
		return true;
	}

	// An absent optional member leaves Out as it was, so callers preload their default there. An
	// empty text passes even when the member is required.
	bool String(const FJson& Object, const char* Key, std::string& Out, bool bRequired)
	{
		// This test has to come first: operator[] on a const JSON object must not be given a key
		// that is not there.
		if (!Object.contains(Key))
		{
			return bRequired ? Fail(std::string("missing \"") + Key + "\"") : true;
		}
		if (!Object[Key].is_string())
		{
			return Fail(std::string("\"") + Key + "\" must be text");
		}
		Out = Object[Key].get<std::string>();
		return true;
	}

	bool Path(const FJson& Object, const char* Key, std::string& Out, bool bRequired)
	{
		if (!String(Object, Key, Out, bRequired))
		{
			return false;
		}
		// A required path may not be empty, as IsSafeRelativePath refuses an empty text; an
		// optional one may be empty and then skips the check.
		if ((bRequired || !Out.empty()) && !IsSafeRelativePath(Out))
		{
			return Fail(std::string("\"") + Key + "\" is not a safe relative path: \"" + Out + "\"");
		}
		return true;
	}

	// Whole numbers pass as well as fractions, and no range is checked; a caller that needs one
	// tests Out afterwards, as Timeout does.
	bool Number(const FJson& Object, const char* Key, double& Out)
	{
		if (!Object.contains(Key))
		{
			return true;
		}
		if (!Object[Key].is_number() || !std::isfinite(Object[Key].get<double>()))
		{
			return Fail(std::string("\"") + Key + "\" must be a finite number");
		}
		Out = Object[Key].get<double>();
		return true;
	}

	// Takes either one of three names or a number of seconds: "phased" gives 180, and so does 180.
	// When the key is absent, the default already in Out stands.
	bool Timeout(const FJson& Object, const char* Key, double& Out)
	{
		if (!Object.contains(Key))
		{
			return true;
		}
		const FJson& Value = Object[Key];
		if (Value.is_string())
		{
			const std::string Name = Value.get<std::string>();
			if (Name == "frame")
			{
				Out = OneFrameTimeoutSeconds;
				return true;
			}
			if (Name == "phased")
			{
				Out = PhasedTimeoutSeconds;
				return true;
			}
			if (Name == "marker")
			{
				Out = MarkerTimeoutSeconds;
				return true;
			}
			return Fail("unknown time-out \"" + Name + "\"");
		}
		// The key is known to exist here, so Number either writes Out or fails, and the range test
		// below sees the row's own value.
		if (!Number(Object, Key, Out))
		{
			return false;
		}
		// Zero is refused and exactly 1800 is accepted. The message spells the limit out, so it
		// has to change together with MaxStepTimeoutSeconds.
		if (Out <= 0.0 || Out > MaxStepTimeoutSeconds)
		{
			return Fail(std::string("\"") + Key + "\" must lie above 0 and at most 1800 s");
		}
		return true;
	}

	// Appends to Out, which callers pass in empty. An absent key and an empty list look the same
	// afterwards, so a caller that must tell them apart asks the object with contains.
	bool StringList(const FJson& Object, const char* Key, std::vector<std::string>& Out)
	{
		if (!Object.contains(Key))
		{
			return true;
		}
		if (!Object[Key].is_array())
		{
			return Fail(std::string("\"") + Key + "\" must be a list of texts");
		}
		for (const FJson& Item : Object[Key])
		{
			if (!Item.is_string())
			{
				return Fail(std::string("\"") + Key + "\" must be a list of texts");
			}
			Out.push_back(Item.get<std::string>());
		}
		return true;
	}

	// Compiles the pattern only to learn whether it is valid and drops the result; the step keeps
	// the text. Catching the exception here turns a bad pattern into an ordinary row fault.
	bool Regex(const std::string& Pattern)
	{
		try
		{
			const std::regex Compiled(Pattern, std::regex::ECMAScript);
			(void)Compiled;
		}
		catch (const std::regex_error&)
		{
			return Fail("bad regular expression \"" + Pattern + "\"");
		}
		return true;
	}
};

// Reads one of two forms: a case record with expectations about its cases, or a plain object
// compared by "members". The presence of "members" alone decides which.
bool ReadEvidence(FReader& Reader, const FJson& Object, FEvidenceCheck& Out)
{
	if (!Object.is_object())
	{
		return Reader.Fail("an evidence entry must be an object");
	}
	if (!Reader.OnlyKeys(Object,
			{"file", "encoding", "line_ends", "cases", "case_pattern", "case_count", "details", "members",
				"must_fail"}))
	{
		return false;
	}
	if (!Reader.Path(Object, "file", Out.Path, true))
	{
		return false;
	}
	std::string Encoding = "auto";
	if (!Reader.String(Object, "encoding", Encoding, false))
	{
		return false;
	}
	if (Encoding == "auto")
	{
		Out.Encoding = EEvidenceEncoding::Auto;
	}
	else if (Encoding == "utf8")
	{
		Out.Encoding = EEvidenceEncoding::Utf8;
	}
	else
	{
		return Reader.Fail("unknown encoding \"" + Encoding + "\"");
	}
	// Must be settled before the line ends are read, because their default depends on it: CR LF
	// for a case record, unexamined for a plain object. An explicit "line_ends" overrides either.
	Out.bCaseRecord = !Object.contains("members");
	std::string LineEnds = Out.bCaseRecord ? "crlf" : "any";
	if (!Reader.String(Object, "line_ends", LineEnds, false))
	{
		return false;
	}
	if (LineEnds != "crlf" && LineEnds != "any")
	{
		return Reader.Fail("unknown line ends \"" + LineEnds + "\"");
	}
	Out.LineEnds = LineEnds == "crlf" ? ELineEnds::CrLf : ELineEnds::Any;
	if (!Out.bCaseRecord)
	{
		if (!Object["members"].is_object() || Object["members"].empty())
		{
			return Reader.Fail("\"members\" must be a non-empty object");
		}
		if (Object.contains("cases") || Object.contains("case_pattern") || Object.contains("details")
			|| Object.contains("must_fail"))
		{
			return Reader.Fail("\"members\" excludes case expectations");
		}
		// The plain form ends here, so the case fields keep their defaults.
		Out.Members = Object["members"];
		return true;
	}
	if (!Reader.StringList(Object, "cases", Out.Cases)
		|| !Reader.String(Object, "case_pattern", Out.CasePattern, false))
	{
		return false;
	}
	if (Object.contains("case_count"))
	{
		// The unsigned test refuses -3 and 2.5 but accepts 0. The field's default of -1 stands for
		// a count that was not given.
		if (!Object["case_count"].is_number_unsigned())
		{
			return Reader.Fail("\"case_count\" must be a whole number");
		}
		Out.CaseCount = Object["case_count"].get<int>();
	}
	const bool bByList = !Out.Cases.empty();
	const bool bByPattern = !Out.CasePattern.empty() && Out.CaseCount >= 0;
	// Exactly one form must be complete. With neither, or with a pattern but no count, both flags
	// are false and so equal. With cases ["a"] and a stray count of 3, the flags differ, true
	// against false, and only the second half catches the mix.
	if (bByList == bByPattern || (bByList && (!Out.CasePattern.empty() || Out.CaseCount >= 0)))
	{
		return Reader.Fail("a case record names its cases, or gives a pattern and a count");
	}
	std::set<std::string> Seen;
	for (const std::string& Name : Out.Cases)
	{
		// insert reports false in second for a name already in the set, which is how a duplicate
		// shows.
		if (Name.empty() || !Seen.insert(Name).second)
		{
			return Reader.Fail("case names must be unique and non-empty");
		}
	}
	if (bByPattern && !Reader.Regex(Out.CasePattern))
	{
		return false;
	}
	if (!Reader.StringList(Object, "must_fail", Out.MustFail))
	{
		return false;
	}
	std::set<std::string> Failing;
	for (const std::string& Name : Out.MustFail)
	{
		if (Name.empty() || !Failing.insert(Name).second)
		{
			return Reader.Fail("\"must_fail\" names must be unique and non-empty");
		}
		// Only a listed record can be checked this way; with a pattern and a count the case names
		// are not known until the file exists.
		if (bByList && Seen.count(Name) == 0)
		{
			return Reader.Fail("\"must_fail\" names a case the file does not list: " + Name);
		}
	}
	if (Object.contains("details"))
	{
		if (!Object["details"].is_object())
		{
			return Reader.Fail("\"details\" must map case names to patterns");
		}
		for (auto It = Object["details"].begin(); It != Object["details"].end(); ++It)
		{
			// The type test guards get, which would throw on a value that is not text. When Regex
			// has already recorded its own fault, that message is kept and the one below is
			// discarded.
			if (!It.value().is_string() || !Reader.Regex(It.value().get<std::string>()))
			{
				return Reader.Fail("\"details\" must map case names to patterns");
			}
			// "*" stands for every case, so it is exempt from the look-up among the listed names.
			if (It.key() != "*" && bByList && Seen.count(It.key()) == 0)
			{
				return Reader.Fail("\"details\" names a case the file does not list: " + It.key());
			}
			Out.DetailPatterns.emplace_back(It.key(), It.value().get<std::string>());
		}
	}
	return true;
}

// Fills a marker whose time-out already holds the 120 s default. A marker with neither text nor
// member is accepted and leaves both fields empty.
bool ReadMarker(FReader& Reader, const FJson& Object, FMarker& Out)
{
	if (!Object.is_object())
	{
		return Reader.Fail("\"kill_at\" must be an object");
	}
	if (!Reader.OnlyKeys(Object, {"file", "text", "member", "equals", "timeout"})
		|| !Reader.Path(Object, "file", Out.Path, true) || !Reader.String(Object, "text", Out.Text, false)
		|| !Reader.String(Object, "member", Out.Member, false)
		|| !Reader.Timeout(Object, "timeout", Out.TimeoutSeconds))
	{
		return false;
	}
	// Both sides are true when neither key is used and both false when both are. A member "state"
	// without "equals" gives false against true and is refused.
	if (Out.Member.empty() != !Object.contains("equals"))
	{
		return Reader.Fail("\"member\" and \"equals\" go together");
	}
	if (!Out.Text.empty() && !Out.Member.empty())
	{
		return Reader.Fail("a marker waits for a text or a member, not both");
	}
	// Any JSON value may be expected, null included, which is why presence is tested rather than
	// the value.
	if (Object.contains("equals"))
	{
		Out.Equals = Object["equals"];
	}
	return true;
}

// Finds the step's kind from its one defining key, then lets that kind's branch check the
// remaining members and fill only the fields it uses.
bool ReadStep(FReader& Reader, const FJson& Object, FStep& Out)
{
	if (!Object.is_object())
	{
		return Reader.Fail("a step must be an object");
	}
	// A new step kind needs an entry here, a case in the switch below and its name in the message
	// for a wrong count.
	const std::pair<const char*, EStepKind> Kinds[] = {
		{"run", EStepKind::Run},
		{"copy", EStepKind::Copy},
		{"overwrite", EStepKind::Overwrite},
		{"invert_byte", EStepKind::InvertByte},
		{"delete", EStepKind::Delete},
		{"wait_until_utc", EStepKind::WaitUntilUtc},
		{"make_directory", EStepKind::MakeDirectory},
		{"remove", EStepKind::Remove},
		{"copy_tree", EStepKind::CopyTree},
		{"expect_entries", EStepKind::ExpectEntries},
		{"verify", EStepKind::Verify},
	};
	int Found = 0;
	for (const auto& [Key, Kind] : Kinds)
	{
		if (Object.contains(Key))
		{
			Out.Kind = Kind;
			++Found;
		}
	}
	// An empty object counts 0, and one with both "run" and "copy" counts 2; both are refused.
	// Past this point the key of Out.Kind is sure to exist, so the branches may index it directly.
	if (Found != 1)
	{
		return Reader.Fail("a step holds exactly one of run, copy, overwrite, invert_byte, delete, wait_until_utc, "
						   "make_directory, remove, copy_tree, expect_entries, verify");
	}
	switch (Out.Kind)
	{
		case EStepKind::Run:
		{
			if (!Reader.OnlyKeys(Object,
					{"run", "timeout", "expect_exit", "paced", "kill_at", "evidence", "log_contains",
						"startup_blocked"})
				|| !Reader.StringList(Object, "run", Out.Args) || !Reader.Timeout(Object, "timeout", Out.TimeoutSeconds)
				|| !Reader.StringList(Object, "log_contains", Out.LogContains)
				|| !Reader.String(Object, "startup_blocked", Out.StartupBlockedReason, false))
			{
				return false;
			}
			// Presence decides, not the text, because an empty reason is meaningful: it accepts
			// any reason for the blocked start-up.
			Out.bExpectStartupBlocked = Object.contains("startup_blocked");
			if (Out.bExpectStartupBlocked && (Object.contains("evidence") || Object.contains("kill_at")))
			{
				return Reader.Fail("a blocked start-up runs no check: no \"evidence\", no \"kill_at\"");
			}
			if (!Object["run"].is_array())
			{
				return Reader.Fail("\"run\" must be a list of switches");
			}
			if (Object.contains("paced"))
			{
				if (!Object["paced"].is_boolean())
				{
					return Reader.Fail("\"paced\" must be true or false");
				}
				Out.bPaced = Object["paced"].get<bool>();
			}
			if (Object.contains("expect_exit"))
			{
				// Negative exit codes pass; a fraction, or 1.0 written with a point, does not.
				if (!Object["expect_exit"].is_number_integer())
				{
					return Reader.Fail("\"expect_exit\" must be a whole number");
				}
				Out.ExpectExit = Object["expect_exit"].get<int>();
			}
			if (Object.contains("kill_at"))
			{
				Out.bKillAtMarker = true;
				if (!ReadMarker(Reader, Object["kill_at"], Out.Marker))
				{
					return false;
				}
				// Asks the object rather than Out.ExpectExit, whose default of 0 cannot be told
				// from an explicit 0.
				if (Object.contains("expect_exit"))
				{
					return Reader.Fail("a killed process has no exit code to expect");
				}
			}
			if (Object.contains("evidence"))
			{
				if (!Object["evidence"].is_array())
				{
					return Reader.Fail("\"evidence\" must be a list");
				}
				for (const FJson& Item : Object["evidence"])
				{
					// The entry is added first and filled in place; the reference from back()
					// stays valid because ReadEvidence does not touch the list.
					Out.Evidence.emplace_back();
					if (!ReadEvidence(Reader, Item, Out.Evidence.back()))
					{
						return false;
					}
				}
			}
			return true;
		}
		case EStepKind::Copy:
		case EStepKind::CopyTree:
		{
			const char* const Key = Out.Kind == EStepKind::Copy ? "copy" : "copy_tree";
			const FJson& Body = Object[Key];
			// The order of these tests matters. The body must be known to be an object before
			// OnlyKeys walks it, since asking an iterator for its key throws on any other type.
			// The "is_object() || Fail" form records the fault and yields false in one expression,
			// and the branches below reuse it.
			if (!Reader.OnlyKeys(Object, {Key})
				|| !(Body.is_object() || Reader.Fail(std::string("\"") + Key + "\" must be an object"))
				|| !Reader.OnlyKeys(Body, {"from", "from_fixture", "to"}))
			{
				return false;
			}
			Out.bFromFixture = Body.contains("from_fixture");
			// Equal flags mean that both sources were given or neither, so this one comparison
			// refuses both mistakes.
			if (Out.bFromFixture == Body.contains("from"))
			{
				return Reader.Fail(std::string("\"") + Key + "\" takes \"from\" or \"from_fixture\"");
			}
			return Reader.Path(Body, Out.bFromFixture ? "from_fixture" : "from", Out.Path, true)
				&& Reader.Path(Body, "to", Out.To, true);
		}
		case EStepKind::MakeDirectory:
		case EStepKind::Remove:
		{
			const char* const Key = Out.Kind == EStepKind::MakeDirectory ? "make_directory" : "remove";
			const FJson& Body = Object[Key];
			return Reader.OnlyKeys(Object, {Key})
				&& (Body.is_object() || Reader.Fail(std::string("\"") + Key + "\" must be an object"))
				&& Reader.OnlyKeys(Body, {"path"}) && Reader.Path(Body, "path", Out.Path, true);
		}
		case EStepKind::ExpectEntries:
		{
			const FJson& Body = Object["expect_entries"];
			if (!Reader.OnlyKeys(Object, {"expect_entries"})
				|| !(Body.is_object() || Reader.Fail("\"expect_entries\" must be an object"))
				|| !Reader.OnlyKeys(Body, {"folder", "exactly", "present", "absent"})
				|| !Reader.Path(Body, "folder", Out.Path, true) || !Reader.StringList(Body, "exactly", Out.Exactly)
				|| !Reader.StringList(Body, "present", Out.Present) || !Reader.StringList(Body, "absent", Out.Absent))
			{
				return false;
			}
			// Keeps "exactly": [] apart from an absent "exactly"; the first demands a folder with
			// no entries, the second demands nothing.
			Out.bHasExactly = Body.contains("exactly");
			// "exactly": [] alone is enough, while "present": [] alone is refused because it would
			// check nothing.
			if (!Out.bHasExactly && Out.Present.empty() && Out.Absent.empty())
			{
				return Reader.Fail("\"expect_entries\" needs \"exactly\", \"present\" or \"absent\"");
			}
			// These are names of direct entries, so a slash is refused; "present" and "absent"
			// below may reach into sub-folders.
			for (const std::string& Name : Out.Exactly)
			{
				if (!IsSafeName(Name))
				{
					return Reader.Fail("\"exactly\" lists plain names");
				}
			}
			for (const std::vector<std::string>* List : {&Out.Present, &Out.Absent})
			{
				for (const std::string& Entry : *List)
				{
					if (!IsSafeRelativePath(Entry))
					{
						return Reader.Fail("\"present\" and \"absent\" list safe relative paths: \"" + Entry + "\"");
					}
				}
			}
			return true;
		}
		case EStepKind::Verify:
		{
			if (!Reader.OnlyKeys(Object, {"verify", "args"}) || !Reader.String(Object, "verify", Out.VerdictName, true))
			{
				return false;
			}
			// Looked up now so that a misspelt name refuses the table before any scenario runs.
			// Registrations must therefore be complete before ParseTable is called. The pointer is
			// not kept, only the name.
			if (FindVerdict(Out.VerdictName) == nullptr)
			{
				return Reader.Fail("no verdict named \"" + Out.VerdictName + "\" is registered");
			}
			if (Object.contains("args"))
			{
				if (!Object["args"].is_object())
				{
					return Reader.Fail("\"args\" must be an object");
				}
				Out.VerdictArgs = Object["args"];
			}
			return true;
		}
		case EStepKind::Overwrite:
		{
			const FJson& Body = Object["overwrite"];
			// "text" must be given but may be empty, which leaves an empty file.
			return Reader.OnlyKeys(Object, {"overwrite"})
				&& (Body.is_object() || Reader.Fail("\"overwrite\" must be an object"))
				&& Reader.OnlyKeys(Body, {"file", "text"}) && Reader.Path(Body, "file", Out.Path, true)
				&& Reader.String(Body, "text", Out.Text, true);
		}
		case EStepKind::InvertByte:
		{
			const FJson& Body = Object["invert_byte"];
			if (!Reader.OnlyKeys(Object, {"invert_byte"})
				|| !(Body.is_object() || Reader.Fail("\"invert_byte\" must be an object"))
				|| !Reader.OnlyKeys(Body, {"file", "offset"}) || !Reader.Path(Body, "file", Out.Path, true))
			{
				return false;
			}
			// Without an offset the field keeps -1, which counts from the end of the file. The
			// value is not compared with the file's length, which is not known while the table is
			// read.
			if (Body.contains("offset"))
			{
				if (!Body["offset"].is_number_integer())
				{
					return Reader.Fail("\"offset\" must be a whole number");
				}
				Out.Offset = Body["offset"].get<long long>();
			}
			return true;
		}
		case EStepKind::Delete:
		{
			const FJson& Body = Object["delete"];
			return Reader.OnlyKeys(Object, {"delete"})
				&& (Body.is_object() || Reader.Fail("\"delete\" must be an object")) && Reader.OnlyKeys(Body, {"file"})
				&& Reader.Path(Body, "file", Out.Path, true);
		}
		case EStepKind::WaitUntilUtc:
		{
			// "plus_seconds" only has to be finite, so a negative shift is accepted, and an absent
			// one leaves 0.
			const FJson& Body = Object["wait_until_utc"];
			return Reader.OnlyKeys(Object, {"wait_until_utc"})
				&& (Body.is_object() || Reader.Fail("\"wait_until_utc\" must be an object"))
				&& Reader.OnlyKeys(Body, {"receipt", "member", "plus_seconds"})
				&& Reader.Path(Body, "receipt", Out.Path, true) && Reader.String(Body, "member", Out.Member, true)
				&& Reader.Number(Body, "plus_seconds", Out.PlusSeconds);
		}
	}
	// Each current kind returns inside the switch; this line catches one that was added to the key
	// list without a case.
	return Reader.Fail("unknown step");
}

bool ReadScenario(FReader& Reader, const FJson& Object, FScenario& Out)
{
	if (!Object.is_object())
	{
		return Reader.Fail("a scenario must be an object");
	}
	// "note" is a free remark: it is let through here, but its type is not checked and it is not
	// stored.
	if (!Reader.OnlyKeys(Object, {"name", "render", "steps", "root_only", "note", "label"})
		|| !Reader.String(Object, "name", Out.Name, true) || !Reader.String(Object, "label", Out.Label, false))
	{
		return false;
	}
	if (!IsSafeName(Out.Name))
	{
		return Reader.Fail("the scenario name must be [A-Za-z0-9_.-]: \"" + Out.Name + "\"");
	}
	// From here on messages carry the scenario's name instead of its position; the name was
	// checked first, so only plain characters enter the prefix.
	Reader.Where = "scenario \"" + Out.Name + "\"";
	std::string Render = "none";
	if (!Reader.String(Object, "render", Render, false))
	{
		return false;
	}
	if (Render != "none" && Render != "offscreen")
	{
		return Reader.Fail("\"render\" is \"none\" or \"offscreen\"");
	}
	Out.Render = Render == "none" ? ERenderMode::NoRender : ERenderMode::Offscreen;
	// Testing presence rather than an empty text also refuses "label": "".
	if (Object.contains("label") && Out.Label != "slow")
	{
		return Reader.Fail("\"label\" is \"slow\" or absent");
	}
	if (!Reader.StringList(Object, "root_only", Out.RootOnly))
	{
		return false;
	}
	for (const std::string& Entry : Out.RootOnly)
	{
		if (!IsSafeName(Entry))
		{
			return Reader.Fail("\"root_only\" lists plain names");
		}
	}
	if (!Object.contains("steps") || !Object["steps"].is_array() || Object["steps"].empty())
	{
		return Reader.Fail("\"steps\" must be a non-empty list");
	}
	int Index = 0;
	bool bHasRun = false;
	// A copy is needed because each step overwrites Where. The messages then read like: scenario
	// "soak" step 2, counted from 1.
	const std::string ScenarioWhere = Reader.Where;
	for (const FJson& Item : Object["steps"])
	{
		Reader.Where = ScenarioWhere + " step " + std::to_string(++Index);
		Out.Steps.emplace_back();
		if (!ReadStep(Reader, Item, Out.Steps.back()))
		{
			return false;
		}
		bHasRun = bHasRun || Out.Steps.back().Kind == EStepKind::Run;
	}
	// Drops the step suffix, so that the test below and ParseTable's duplicate check blame the
	// scenario and not its last step.
	Reader.Where = ScenarioWhere;
	return bHasRun || Reader.Fail("a scenario starts the game at least once");
}
} // namespace

// The pointer refers into Scenarios, so it lasts only while the table lives and its list is
// unchanged. ParseTable refuses repeated names, so in a parsed table the first match is the only
// one.
const FScenario* FTable::Find(const std::string& Name) const
{
	for (const FScenario& Scenario : Scenarios)
	{
		if (Scenario.Name == Name)
		{
			return &Scenario;
		}
	}
	return nullptr;
}

bool IsSafeName(const std::string& Name)
{
	if (Name.empty() || Name.size() > MaxNameChars || Name == "." || Name == "..")
	{
		return false;
	}
	for (const char Char : Name)
	{
		// Explicit ranges keep the test independent of the locale. Bytes of 128 and above fall
		// outside them, as do slash, backslash, colon and blank.
		const bool bPlain = (Char >= 'A' && Char <= 'Z') || (Char >= 'a' && Char <= 'z') || (Char >= '0' && Char <= '9')
			|| Char == '_' || Char == '.' || Char == '-';
		if (!bPlain)
		{
			return false;
		}
	}
	return true;
}

// Cuts the path at each slash and tests every part as a name, so "..", a drive prefix such as "C:"
// and an absolute path all fail.
bool IsSafeRelativePath(const std::string& Path)
{
	if (Path.empty())
	{
		return false;
	}
	size_t Start = 0;
	while (true)
	{
		const size_t Slash = Path.find('/', Start);
		// For "a//b" the second round starts at 2, finds the slash at 2 and yields an empty part,
		// which is refused. For "a/" Start equals the length, where substr still returns an empty
		// text instead of throwing.
		const std::string Part = Path.substr(Start, Slash == std::string::npos ? std::string::npos : Slash - Start);
		if (!IsSafeName(Part))
		{
			return false;
		}
		if (Slash == std::string::npos)
		{
			return true;
		}
		Start = Slash + 1;
	}
}

bool ParseTable(const std::string& Text, FTable& OutTable, std::string& OutError)
{
	// Needed for a reused string: Fail writes only into an empty error, so an old message would
	// otherwise mask the new one.
	OutError.clear();
	FTable Table;
	FReader Reader{OutError, "table"};
	// With exceptions switched off, bad JSON comes back as a discarded value, which the next test
	// catches.
	const FJson Root = FJson::parse(Text, nullptr, false);
	if (Root.is_discarded() || !Root.is_object())
	{
		return Reader.Fail("not a JSON object");
	}
	if (!Reader.OnlyKeys(Root, {"scenarios", "note"}))
	{
		return false;
	}
	if (!Root.contains("scenarios") || !Root["scenarios"].is_array() || Root["scenarios"].empty())
	{
		return Reader.Fail("\"scenarios\" must be a non-empty list");
	}
	std::set<std::string> Names;
	int Index = 0;
	for (const FJson& Item : Root["scenarios"])
	{
		// The position, counted from 1, identifies the row until ReadScenario has read its name.
		Reader.Where = "scenario " + std::to_string(++Index);
		Table.Scenarios.emplace_back();
		if (!ReadScenario(Reader, Item, Table.Scenarios.back()))
		{
			return false;
		}
		if (!Names.insert(Table.Scenarios.back().Name).second)
		{
			return Reader.Fail("scenario name used twice");
		}
	}
	// Reached only after every row has passed, so on failure the caller's table stays as it was.
	OutTable = std::move(Table);
	return true;
}
} // namespace KVDriver
