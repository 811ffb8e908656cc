#pragma once

// Test support for the arsenal, factory and settlement suites: a store on a fresh folder with a fixed clock,
// holding the starting inventory with readable ids and already saved once; the saved fields of a profile as one
// comparable value (the save counters and MaxObservedUtc left out); and the table runner that checks one
// operation's row: result, Notice, Sequence, event line and the exact profile difference, plus the snapshot on
// disk after a save.

#include "Core/FileManager.h"
#include "Core/Guid.h"
#include "Core/ManualClock.h"
#include "Core/ScopedClockOverride.h"
#include "CoreUObject/GarbageCollection.h"

#include "Korvanthel/Data/KVProfile.h"
#include "Korvanthel/KVModule.h"
#include "Korvanthel/Persistence/KVGameInstance.h"
#include "Korvanthel/Persistence/KVInitialInventory.h"

#include "Game/Support/KVTestFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

namespace KVArsenalTestSupport
{
constexpr int64 FixedUtcMilliseconds = 1750000000000ll; // 2025-06-15T15:06:40Z
constexpr double FixedUtcSeconds = 1750000000.0;
constexpr const char* EarlierNotice = "aviso anterior"; // Notice before every operation, to see it kept
constexpr int32 StartingPieceCount = 27;                // designs 0..24, then 25 and 28
constexpr int32 FanPieceIndex = 25;                     // Pieces index of the design-25 copy
constexpr int32 BrakePieceIndex = 26;                   // Pieces index of the design-28 copy

inline FGuid PieceGuid(int32 Index)
{
	return FGuid(0xA0000000u + static_cast<uint32>(Index), 1u, 1u, 1u);
}
inline FGuid ModGuid(int32 Index)
{
	return FGuid(0xB0000000u + static_cast<uint32>(Index), 2u, 2u, 2u);
}
inline FGuid OrderGuid(int32 Index)
{
	return FGuid(0xC0000000u + static_cast<uint32>(Index), 3u, 3u, 3u);
}
inline FGuid UnownedGuid()
{
	return FGuid(0xDEAD0000u, 4u, 4u, 4u);
}

// Gives piece i the id PieceGuid(i) and mod copy i the id ModGuid(i), keeping every slot pointing at its piece.
inline void Renumber(UKVProfile& Profile)
{
	for (int32 Index = 0; Index < Profile.Pieces.Num(); ++Index)
	{
		for (FKVSlot& Slot : Profile.Loadout.Slots)
		{
			if (Slot.PieceId == Profile.Pieces[Index].Id)
			{
				Slot.PieceId = PieceGuid(Index);
			}
		}
		Profile.Pieces[Index].Id = PieceGuid(Index);
	}
	for (int32 Index = 0; Index < Profile.Mods.Num(); ++Index)
	{
		for (FKVSlot& Slot : Profile.Loadout.Slots)
		{
			for (FGuid& Id : Slot.Mods)
			{
				Id = Id == Profile.Mods[Index].Id ? ModGuid(Index) : Id;
			}
		}
		Profile.Mods[Index].Id = ModGuid(Index);
	}
}

// Appends Count copies of Kind with the next readable ids; returns the index of the first.
inline int32 AddCopies(UKVProfile& Profile, int32 Kind, int32 Count)
{
	const int32 First = Profile.Mods.Num();
	for (int32 Index = 0; Index < Count; ++Index)
	{
		Profile.Mods.Add(FKVModCopy{ModGuid(First + Index), Kind});
	}
	return First;
}

inline FKVOrder MakeOrder(int32 Number, int32 Design, const FGuid& UpgradePiece, double StartUtc, double EndUtc,
	const TArray<int32>& Cost)
{
	FKVOrder Order;
	Order.UpgradePiece = UpgradePiece;
	Order.Id = OrderGuid(Number);
	Order.Design = Design;
	Order.StartUtc = StartUtc;
	Order.EndUtc = EndUtc;
	Order.Cost = Cost;
	return Order;
}

// Every saved field of a profile except Sequence, CriticalEpoch and MaxObservedUtc, which the save itself moves.
struct FProfileFields
{
	bool InitialGranted = false;
	FKVLoadout Loadout;
	TArray<FKVPiece> Pieces;
	TArray<FKVModCopy> Mods;
	TArray<int32> Resources;
	TArray<int32> Recipes;
	TArray<int32> Families;
	TArray<FKVOrder> Orders;
	TArray<FGuid> ResolvedRuns;
	FKVRun Run;
	double QaClockOffset = 0.0;
};

inline FProfileFields FieldsOf(const UKVProfile& Profile)
{
	return FProfileFields{Profile.InitialGranted, Profile.Loadout, Profile.Pieces, Profile.Mods, Profile.Resources,
		Profile.Recipes, Profile.Families, Profile.Orders, Profile.ResolvedRuns, Profile.Run, Profile.QaClockOffset};
}

// Field by field, so a failure names the field that differs.
inline void ExpectSameFields(const FProfileFields& Actual, const FProfileFields& Expected)
{
	EXPECT_EQ(Actual.InitialGranted, Expected.InitialGranted);
	EXPECT_TRUE(Actual.Loadout == Expected.Loadout) << "Loadout differs";
	for (int32 Slot = 0; Slot < Actual.Loadout.Slots.Num() && Slot < Expected.Loadout.Slots.Num(); ++Slot)
	{
		EXPECT_TRUE(Actual.Loadout.Slots[Slot] == Expected.Loadout.Slots[Slot]) << "slot " << Slot << " differs";
	}
	EXPECT_TRUE(Actual.Pieces == Expected.Pieces) << "Pieces differ";
	EXPECT_TRUE(Actual.Mods == Expected.Mods) << "Mods differ";
	EXPECT_EQ(Actual.Resources, Expected.Resources);
	EXPECT_EQ(Actual.Recipes, Expected.Recipes);
	EXPECT_EQ(Actual.Families, Expected.Families);
	EXPECT_TRUE(Actual.Orders == Expected.Orders) << "Orders differ";
	EXPECT_TRUE(Actual.ResolvedRuns == Expected.ResolvedRuns) << "ResolvedRuns differ";
	EXPECT_TRUE(Actual.Run == Expected.Run) << "Run differs";
	EXPECT_EQ(Actual.QaClockOffset, Expected.QaClockOffset);
}

// One row of an operation's table. Arrange changes the fixture in memory (nothing is saved); Act calls the
// operation with the row's arguments; Difference turns the fields before into the fields expected after (After
// is there only to copy the new random ids from). A null ExpectedNotice means that Notice keeps its text, a null
// ExpectedEvent that no line is logged.
struct FOperationCase
{
	const char* Name = "";
	std::function<void(UKVGameInstance&)> Arrange;
	std::function<bool(UKVGameInstance&)> Act;
	bool bExpectResult = false;
	const char* ExpectedNotice = nullptr;
	int32 SequenceDelta = 0;
	const char* ExpectedEvent = nullptr;  // "kind"
	const char* ExpectedDetail = nullptr; // its detail
	std::function<void(FProfileFields&, const UKVProfile&)> Difference;
};

// gtest prints a row by its name instead of its bytes.
inline void PrintTo(const FOperationCase& Case, std::ostream* Out)
{
	*Out << Case.Name;
}

inline std::string CaseName(const testing::TestParamInfo<FOperationCase>& Info)
{
	return Info.param.Name;
}

class FArsenalTest : public testing::Test
{
protected:
	void SetUp() override
	{
		KVRegisterModule();
		ASSERT_TRUE(Folder.IsValid());
		IFileManager::Get().SetSleepFunction([](int32) {});
		Game = NewStore(Folder.NativePath() + "/arsenal");
		Game->Profile = NewProfileObject(Game);
		FKVInitialInventory::Grant(*Game->Profile, false);
		Renumber(*Game->Profile);
		ASSERT_TRUE(Game->SaveProfile(true)) << Game->SaveError.ToUtf8();
	}
	void TearDown() override
	{
		IFileManager::Get().SetSleepFunction({});
		for (UKVGameInstance* Store : Stores)
		{
			Store->RemoveFromRoot();
		}
		CollectGarbage();
	}

	// An uninitialised store on Dir (created), as the checks make them, kept alive until the test ends.
	UKVGameInstance* NewStore(const std::string& Dir)
	{
		std::error_code Ignored;
		std::filesystem::create_directories(Dir, Ignored);
		UKVGameInstance* const Store = NewGameInstanceObject(nullptr);
		Store->AddToRoot();
		Stores.push_back(Store);
		Store->SaveDir = FString::FromUtf8(Dir);
		return Store;
	}

	std::string At(const UKVGameInstance& Store, const char* File) const { return Store.SaveDir.ToUtf8() + "/" + File; }

	static std::string ReadBytes(const std::string& Path)
	{
		std::ifstream In(Path, std::ios::binary);
		return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
	}

	// The lines of events.jsonl without their CR LF.
	std::vector<std::string> EventLines(const UKVGameInstance& Store) const
	{
		const std::string Text = ReadBytes(At(Store, "events.jsonl"));
		std::vector<std::string> Lines;
		size_t Start = 0;
		for (size_t End = Text.find("\r\n"); End != std::string::npos; End = Text.find("\r\n", Start))
		{
			Lines.push_back(Text.substr(Start, End - Start));
			Start = End + 2;
		}
		EXPECT_EQ(Start, Text.size()) << "events.jsonl ends inside a line";
		return Lines;
	}

	// The kind and detail keys as the condensed writer puts them next to each other.
	static std::string EventKeys(const char* Kind, const char* Detail)
	{
		return std::string("\"kind\":\"") + Kind + "\",\"detail\":\"" + Detail + "\"";
	}

	// Makes the staged snapshot unwritable: a directory stands where the save writes current.kvs.writing.
	void ObstructStagedFile(const UKVGameInstance& Store) const
	{
		ASSERT_EQ(mkdir(At(Store, "current.kvs.writing").c_str(), 0755), 0);
	}

	// The profile in current.kvs of Store's folder, decoded by a fresh store; fails the test when it does not.
	const UKVProfile* DecodeCurrent(const UKVGameInstance& Store)
	{
		UKVGameInstance* const Reader = NewStore(Folder.NativePath() + "/reader");
		UKVProfile* Decoded = nullptr;
		FString Reason;
		const bool bDecoded = Reader->DecodeProfileFile(FString::FromUtf8(At(Store, "current.kvs")), Decoded, Reason);
		EXPECT_TRUE(bDecoded) << Reason.ToUtf8();
		Reader->Profile = Decoded;
		return bDecoded ? Decoded : nullptr;
	}

	// Checks one row on Game: see FOperationCase.
	void RunCase(const FOperationCase& Case)
	{
		if (Case.Arrange)
		{
			Case.Arrange(*Game);
		}
		ASSERT_NE(Game->Profile, nullptr);
		Game->Notice = FString::FromUtf8(EarlierNotice);
		const FProfileFields Before = FieldsOf(*Game->Profile);
		const int64 SequenceBefore = Game->Profile->Sequence;
		const int64 EpochBefore = Game->Profile->CriticalEpoch;
		const std::vector<std::string> LinesBefore = EventLines(*Game);
		const bool bBlockedBefore = Game->bSaveBlocked;

		EXPECT_EQ(Case.Act(*Game), Case.bExpectResult);

		EXPECT_EQ(Game->Notice.ToUtf8(), Case.ExpectedNotice != nullptr ? Case.ExpectedNotice : EarlierNotice);
		EXPECT_EQ(Game->Profile->Sequence - SequenceBefore, Case.SequenceDelta);
		EXPECT_EQ(Game->Profile->CriticalEpoch - EpochBefore, Case.SequenceDelta) << "every save here is critical";
		EXPECT_EQ(Game->bSaveBlocked, bBlockedBefore) << Game->SaveError.ToUtf8();
		const std::vector<std::string> Lines = EventLines(*Game);
		if (Case.ExpectedEvent == nullptr)
		{
			EXPECT_EQ(Lines, LinesBefore);
		}
		else
		{
			EXPECT_EQ(Lines.size(), LinesBefore.size() + 1);
		}
		if (Case.ExpectedEvent != nullptr && Lines.size() == LinesBefore.size() + 1)
		{
			EXPECT_NE(Lines.back().find(EventKeys(Case.ExpectedEvent, Case.ExpectedDetail)), std::string::npos)
				<< Lines.back();
		}

		FProfileFields Expected = Before;
		if (Case.Difference)
		{
			Case.Difference(Expected, *Game->Profile);
		}
		{
			SCOPED_TRACE("in memory");
			ExpectSameFields(FieldsOf(*Game->Profile), Expected);
		}
		if (Case.SequenceDelta > 0)
		{
			// What the operation reports as saved is what the next start loads.
			SCOPED_TRACE("in current.kvs");
			const UKVProfile* const Saved = DecodeCurrent(*Game);
			if (Saved != nullptr)
			{
				EXPECT_EQ(Saved->Sequence, Game->Profile->Sequence);
				ExpectSameFields(FieldsOf(*Saved), Expected);
			}
		}
	}

	FKVTestFolder Folder;
	FManualClock Clock{FixedUtcMilliseconds};
	FScopedClockOverride ClockOverride{Clock};
	std::vector<UKVGameInstance*> Stores;
	UKVGameInstance* Game = nullptr;
};

// The row-driven suite of one operation: `class FKVEquipPiece : public FOperationTable {};` then TEST_P.
class FOperationTable : public FArsenalTest, public testing::WithParamInterface<FOperationCase>
{
};
} // namespace KVArsenalTestSupport
