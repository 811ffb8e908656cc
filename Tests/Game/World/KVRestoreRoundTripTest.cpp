// The restore round trip across two real processes (Tools/KVRestoreRoundTrip): the first deploys seed 73129,
// plays it briefly (enemies woken, walking and attacking, one hurt, one destroyed with its loot, shots in flight)
// and saves it through the profile store; the second loads that profile at start-up and runs the restore build.
// Both write their record lists as text with every saved field at full precision, so the lists are compared
// exactly here, with nothing of the game's code in the judgement.

#include "Game/Support/KVTestFolder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#ifdef KV_RESTORE_ROUND_TRIP
namespace
{
std::vector<std::string> ReadLines(const std::string& Path)
{
	std::vector<std::string> Lines;
	std::ifstream In(Path);
	for (std::string Line; std::getline(In, Line);)
	{
		Lines.push_back(Line);
	}
	return Lines;
}

// The value of "Key=" in a record line, up to the next blank; empty when the line has no such field.
std::string FieldOf(const std::string& Line, const std::string& Key)
{
	const std::string::size_type At = Line.find(" " + Key + "=");
	if (At == std::string::npos)
	{
		return {};
	}
	const std::string::size_type Start = At + Key.size() + 2;
	return Line.substr(Start, Line.find(' ', Start) - Start);
}

// The enemy lines of a list by their id.
std::map<std::string, std::string> EnemiesById(const std::vector<std::string>& Lines)
{
	std::map<std::string, std::string> Enemies;
	for (const std::string& Line : Lines)
	{
		if (Line.rfind("enemy ", 0) == 0)
		{
			Enemies[FieldOf(Line, "id")] = Line;
		}
	}
	return Enemies;
}

int RunSide(const char* Side, const std::string& Root, const std::string& Out)
{
	const std::string Command = std::string("'") + KV_RESTORE_ROUND_TRIP + "' " + Side + " '" + Root + "' '" + Out
		+ "' >'" + Out + "/" + Side + ".log' 2>&1";
	const int Status = std::system(Command.c_str());
	return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
}

void ExpectSameList(const std::vector<std::string>& Expected, const std::vector<std::string>& Seen, const char* What)
{
	SCOPED_TRACE(What);
	EXPECT_EQ(Seen.size(), Expected.size());
	for (size_t Index = 0; Index < Expected.size() && Index < Seen.size(); ++Index)
	{
		EXPECT_EQ(Seen[Index], Expected[Index]) << "line " << Index + 1;
	}
}

TEST(FKVRestoreRoundTripTest, SecondProcessRestoresExactlyTheSavedRecordsWithoutALayoutDraw)
{
	FKVTestFolder Folder;
	ASSERT_TRUE(Folder.IsValid());
	const std::string Root = Folder.NativePath() + "/Root";
	const std::string Out = Folder.NativePath() + "/Out";
	std::filesystem::create_directories(Root);
	std::filesystem::create_directories(Out);

	ASSERT_EQ(RunSide("save", Root, Out), 0) << "see " << Out << "/save.log";
	ASSERT_EQ(RunSide("restore", Root, Out), 0) << "see " << Out << "/restore.log";
	const std::vector<std::string> Fresh = ReadLines(Out + "/fresh.txt");
	const std::vector<std::string> Saved = ReadLines(Out + "/saved.txt");
	ASSERT_FALSE(Fresh.empty());
	ASSERT_FALSE(Saved.empty());

	// The saved run is a played one, not the deployed layout: enemies moved, one hurt and alive, one destroyed,
	// its loot dropped, shots in flight, the loot stream moved on.
	const std::map<std::string, std::string> FreshEnemies = EnemiesById(Fresh);
	const std::map<std::string, std::string> SavedEnemies = EnemiesById(Saved);
	ASSERT_EQ(SavedEnemies.size(), FreshEnemies.size());
	int32 Moved = 0;
	int32 Hurt = 0;
	int32 Destroyed = 0;
	int32 CooldownsRun = 0;
	for (const auto& [Id, Line] : SavedEnemies)
	{
		ASSERT_EQ(FreshEnemies.count(Id), 1u) << "enemy " << Id;
		const std::string& Deployed = FreshEnemies.at(Id);
		Moved += FieldOf(Line, "loc") != FieldOf(Deployed, "loc") ? 1 : 0;
		CooldownsRun += FieldOf(Line, "cooldown") != FieldOf(Deployed, "cooldown") ? 1 : 0;
		const bool bDead = FieldOf(Line, "dead") == "1";
		Destroyed += bDead ? 1 : 0;
		Hurt += !bDead && std::stod(FieldOf(Line, "health")) < std::stod(FieldOf(Deployed, "health")) ? 1 : 0;
	}
	EXPECT_GE(Moved, 2);
	EXPECT_GE(CooldownsRun, 2);
	EXPECT_GE(Hurt, 1);
	EXPECT_GE(Destroyed, 1);
	int32 Shots = 0;
	int32 Loot = 0;
	for (const std::string& Line : Saved)
	{
		Shots += Line.rfind("shot ", 0) == 0 ? 1 : 0;
		Loot += Line.rfind("prop ", 0) == 0 && FieldOf(Line, "kind") == "7" ? 1 : 0;
	}
	EXPECT_GE(Shots, 1);
	EXPECT_GE(Loot, 1);
	EXPECT_NE(FieldOf(Saved.back(), "loot"), FieldOf(Fresh.back(), "loot"));

	// The second process holds exactly the saved records, in its spawned actors and in its run.
	const std::vector<std::string> Actors = ReadLines(Out + "/restored-actors.txt");
	const std::vector<std::string> Run = ReadLines(Out + "/restored-run.txt");
	ExpectSameList(Saved, Actors, "restored actors");
	ExpectSameList(Saved, Run, "restored run");

	// No layout draw: a new build would have taken fresh ids (next_id), counted its enemies (spawned) and
	// given every enemy a cooldown from the layout stream, the deployed ones.
	ASSERT_FALSE(Actors.empty());
	EXPECT_EQ(FieldOf(Actors.back(), "next_id"), FieldOf(Saved.back(), "next_id"));
	EXPECT_EQ(FieldOf(Actors.back(), "spawned"), FieldOf(Saved.back(), "spawned"));
	for (const auto& [Id, Line] : EnemiesById(Actors))
	{
		ASSERT_EQ(SavedEnemies.count(Id), 1u) << "enemy " << Id << " was not saved";
		EXPECT_EQ(FieldOf(Line, "cooldown"), FieldOf(SavedEnemies.at(Id), "cooldown")) << "enemy " << Id;
	}
}
} // namespace
#endif
