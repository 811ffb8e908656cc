/*
 * Builds profiles with reflection, sends them through the in-memory save format or through
 * duplication, and compares the results field by field. MakeMaximalProfile supplies filled
 * profiles and DiffOf reports differences, with an empty list meaning equal. A profile filled with
 * the same seed must come out the same each time, since a fresh one serves as the reference copy.
 * The module is registered before each test.
 */
#include "Korvanthel/Data/KVProfile.h"

#include "CoreUObject/Class.h"
#include "CoreUObject/SaveGameSystem.h"

#include "Korvanthel/KVModule.h"

#include "Game/Support/KVReflectionWalk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using KVReflectionWalk::Differences;

class FKVProfileTest : public testing::Test
{
protected:
	void SetUp() override { KVRegisterModule(); }

	// Every saved field at every depth is given a value that is not its default, arrays three elements deep.
	static UKVProfile* MakeMaximalProfile(int32 Seed)
	{
		UKVProfile* Profile = NewProfileObject(nullptr);
		KVReflectionWalk::Fill(*UKVProfile::StaticClass(), Profile, Seed);
		return Profile;
	}

	static std::vector<std::string> DiffOf(const UKVProfile* A, const UKVProfile* B)
	{
		return Differences(*UKVProfile::StaticClass(), A, B);
	}
};

TEST_F(FKVProfileTest, MaximalProfileRoundTripsThroughTheSaveGameSerialisation)
{
	UKVProfile* Source = MakeMaximalProfile(1);
	// Guards the comparison below: with empty nested arrays the round trip would pass without ever
	// exercising them.
	ASSERT_EQ(Source->Run.Shots[2].Hits.Num(), 3);
	ASSERT_EQ(Source->Run.Props[1].Mods.Num(), 3);
	ASSERT_EQ(Source->Loadout.Slots[0].Mods.Num(), 3);

	TArray<uint8> Bytes;
	ASSERT_TRUE(FSaveGameSystem::SaveGameToMemory(Source, Bytes));
	FSaveGameHeader Header;
	ASSERT_TRUE(FSaveGameSystem::ReadHeader(Bytes, Header));
	EXPECT_EQ(Header.ClassPath, FString(TEXT("/Script/Korvanthel.KVProfile")));

	const UKVProfile* Loaded = Cast<UKVProfile>(FSaveGameSystem::LoadGameFromMemory(Bytes));
	ASSERT_NE(Loaded, nullptr);
	EXPECT_EQ(DiffOf(Loaded, Source), std::vector<std::string>());

	// Saving the loaded profile again gives the same bytes: nothing was lost or reinterpreted on the way.
	TArray<uint8> Again;
	ASSERT_TRUE(FSaveGameSystem::SaveGameToMemory(const_cast<UKVProfile*>(Loaded), Again));
	EXPECT_EQ(Again, Bytes);
}

TEST_F(FKVProfileTest, DefaultProfileRoundTripsAndDiffersFromAFilledOne)
{
	UKVProfile* Source = NewProfileObject(nullptr);
	TArray<uint8> Bytes;
	ASSERT_TRUE(FSaveGameSystem::SaveGameToMemory(Source, Bytes));
	const UKVProfile* Loaded = Cast<UKVProfile>(FSaveGameSystem::LoadGameFromMemory(Bytes));
	ASSERT_NE(Loaded, nullptr);
	EXPECT_EQ(DiffOf(Loaded, Source), std::vector<std::string>());
	// The comparator itself must see a change in every saved field.
	EXPECT_GE(DiffOf(Loaded, MakeMaximalProfile(1)).size(), 19u);
}

TEST_F(FKVProfileTest, DuplicatesAreIndependentDeepCopiesWithAnEmptyNameCache)
{
	UKVProfile* Source = MakeMaximalProfile(1);
	// The cache and its flag are set by hand so that the duplicate has something to drop. DiffOf
	// is expected to be empty although they differ, so they need their own checks.
	Source->NameWireCache.Add(FName(TEXT("Cached")), TArray<uint8>{1, 2, 3});
	Source->bNameWireActive = true;
	UObject* const Outer = NewProfileObject(nullptr);

	UKVProfile* Duplicate = DuplicateProfile(Source, Outer);
	ASSERT_NE(Duplicate, nullptr);
	EXPECT_NE(Duplicate, Source);
	EXPECT_EQ(Duplicate->GetOuter(), Outer);
	EXPECT_EQ(Duplicate->GetClass(), UKVProfile::StaticClass());
	EXPECT_EQ(DiffOf(Duplicate, Source), std::vector<std::string>());
	EXPECT_EQ(Duplicate->NameWireCache.Num(), 0);
	EXPECT_FALSE(Duplicate->bNameWireActive);

	// Overwrites the duplicate with seed 2 values. If the two shared any nested array, Source
	// would change too and no longer match a fresh seed 1 profile.
	KVReflectionWalk::Fill(*UKVProfile::StaticClass(), Duplicate, 2);
	EXPECT_EQ(DiffOf(Source, MakeMaximalProfile(1)), std::vector<std::string>());

	const TObjectPtr<UKVProfile> Ref(Source);
	UKVProfile* FromRef = DuplicateProfileRef(Ref, nullptr);
	ASSERT_NE(FromRef, nullptr);
	EXPECT_EQ(DiffOf(FromRef, Source), std::vector<std::string>());

	// A null source yields null, even with a valid outer.
	EXPECT_EQ(DuplicateProfile(nullptr, Outer), nullptr);
	EXPECT_EQ(DuplicateProfileRef(TObjectPtr<UKVProfile>(), Outer), nullptr);
}
} // namespace
