/*
 * Builds small object graphs, runs the collector and judges the outcome through returned counts,
 * destroy counters and weak pointers, because a raw pointer to a reclaimed object may no longer be
 * followed. Rooted holders and strong pointers mark the live part of a graph, and whatever neither
 * reaches is expected to go. The exact counts hold only while nothing else unreferenced exists, so
 * an extra NewObject in a test changes them. Nothing here is collected in the background: an
 * object goes when a test collects, ticks past the interval or shuts the system down.
 */
#include "CoreUObject/GarbageCollection.h"

#include "CoreUObject/ObjectDuplication.h"
#include "CoreUObject/Package.h"
#include "CoreUObject/Reflection.h"
#include "CoreUObject/StrongObjectPtr.h"
#include "CoreUObject/WeakObjectPtr.h"
#include "Engine/CoreUObject/TestSaveTypes.h"

#include <gtest/gtest.h>

// Keeps its targets alive only through AddReferencedObjects (no reflected field).
class UTestReporter : public UObject
{
	DECLARE_CLASS(UTestReporter, UObject)

public:
	TArray<UObject*> Reported;

	// The array is handed over itself, not as a copy, so the collector can also write to it: an
	// entry whose object was marked as garbage reads back as null after a collection.
	void AddReferencedObjects(FReferenceCollector& Collector) override
	{
		Super::AddReferencedObjects(Collector);
		Collector.AddReferencedObjects(Reported);
	}
};

BEGIN_CLASS(UTestReporter, "/Script/KVTests")
END_CLASS()

namespace
{
using FGarbageCollectionTest = FObjectSystemTest;

// The root flag outlives the returned pointer, so a test that wants the holder collected must call
// RemoveFromRoot first.
UTestHolder* MakeRootedHolder()
{
	UTestHolder* const Holder = NewObject<UTestHolder>();
	Holder->AddToRoot();
	return Holder;
}

TEST_F(FGarbageCollectionTest, AnUnreferencedDuplicateIsReclaimedAndAReferencedOneSurvives)
{
	UTestSaveGame* const Profile = NewObject<UTestSaveGame>();
	Profile->AddToRoot();
	FillEveryKind(*Profile);
	const TWeakObjectPtr<UTestSaveGame> Unreferenced = DuplicateObject(Profile, GetTransientPackage());
	UTestHolder* const Holder = MakeRootedHolder();
	// An outer does not keep its inner objects alive, as the duplicate in the transient package
	// shows; the Held assignment below is what saves this one.
	UTestSaveGame* const Kept = DuplicateObject(Profile, Holder);
	Holder->Held = Kept;
	ASSERT_TRUE(Unreferenced.IsValid());

	// Only Unreferenced goes: Profile and Holder are rooted, and Kept is reached through Held.
	EXPECT_EQ(CollectGarbage(), 1);
	EXPECT_FALSE(Unreferenced.IsValid());
	// Get(true) also returns objects that are merely marked as garbage, so null here means the
	// object is really gone.
	EXPECT_EQ(Unreferenced.Get(true), nullptr);
	EXPECT_TRUE(IsValid(Kept));
	EXPECT_EQ(Kept->Nodes, Profile->Nodes);
}

TEST_F(FGarbageCollectionTest, ReferencesKeepObjectsAliveThroughEveryReflectedPath)
{
	struct FCase
	{
		const char* Name;
		void (*Link)(UTestHolder& Holder, UObject* Target);
	};
	const FCase Cases[] = {
		{"ObjectPtrField", [](UTestHolder& Holder, UObject* Target) { Holder.Held = Target; }},
		{"ArrayOfPointers",
			[](UTestHolder& Holder, UObject* Target) {
				// The leading null checks that the walk over the array passes empty entries and
				// still reaches the target.
				Holder.Many = {nullptr, Target};
			}},
		{"StructureField", [](UTestHolder& Holder, UObject* Target) { Holder.Branch.Watched = Target; }},
		{"StructureInArrayInStructure",
			[](UTestHolder& Holder, UObject* Target)
			{
				UTestSaveGame* const Middle = NewObject<UTestSaveGame>();
				Middle->Branches.AddDefaulted(2);
				// The target sits in the second element, behind an object that is itself reached
				// only through Held, so the walk must follow object, array, structure and field in
				// turn.
				Middle->Branches[1].Watched = Target;
				Holder.Held = Middle;
			}},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		UTestHolder* const Holder = MakeRootedHolder();
		UTestHolder* const Target = NewObject<UTestHolder>();
		Case.Link(*Holder, Target);
		const TWeakObjectPtr<UTestHolder> Weak = Target;
		static_cast<void>(CollectGarbage());
		EXPECT_TRUE(Weak.IsValid());
		// Dropping the root leaves the link intact, so the target's disappearance proves that
		// nothing but the holder kept it alive.
		Holder->RemoveFromRoot();
		static_cast<void>(CollectGarbage());
		EXPECT_FALSE(Weak.IsValid());
	}
}

TEST_F(FGarbageCollectionTest, CyclesWithoutARootAreReclaimed)
{
	int32 Destroyed = 0;
	UTestHolder* const First = NewObject<UTestHolder>();
	UTestHolder* const Second = NewObject<UTestHolder>();
	// Each object is referenced by the other, so counting references would never free them; only
	// reachability from a root can.
	First->Held = Second;
	Second->Held = First;
	First->DestroyCounter = &Destroyed;
	Second->DestroyCounter = &Destroyed;
	const int32 Before = GetNumObjects();
	EXPECT_EQ(CollectGarbage(), 2);
	EXPECT_EQ(Destroyed, 2);
	EXPECT_EQ(GetNumObjects(), Before - 2);
}

TEST_F(FGarbageCollectionTest, MarkAsGarbageInvalidatesAtOnceAndClearsReflectedReferencesAtCollection)
{
	UTestHolder* const Holder = MakeRootedHolder();
	UTestHolder* const Actor = NewObject<UTestHolder>(Holder);
	Holder->Held = Actor;
	Holder->Many = {Actor};
	Holder->Branch.Watched = Actor;
	const TWeakObjectPtr<UTestHolder> Weak = Actor;

	Actor->MarkAsGarbage();
	EXPECT_FALSE(IsValid(Actor));
	EXPECT_FALSE(Weak.IsValid());
	// Marking changes validity at once but frees nothing; the object stays in its slot until the
	// next collection.
	EXPECT_EQ(Weak.Get(true), Actor);
	EXPECT_TRUE(Weak.IsStale());

	// Three reflected references still point at Actor, yet the mark outweighs them and it is
	// collected.
	EXPECT_EQ(CollectGarbage(), 1);
	EXPECT_EQ(Holder->Held, nullptr);
	// The array entry is nulled in place rather than removed, so the count stays 1; the ASSERT
	// also guards the index below.
	ASSERT_EQ(Holder->Many.Num(), 1);
	EXPECT_EQ(Holder->Many[0], nullptr);
	EXPECT_EQ(Holder->Branch.Watched, nullptr);
	EXPECT_EQ(Weak.Get(true), nullptr);
}

TEST_F(FGarbageCollectionTest, AWeakPointerNeverFindsTheNextOccupantOfItsSlot)
{
	const TWeakObjectPtr<UTestHolder> Weak = NewObject<UTestHolder>();
	static_cast<void>(CollectGarbage());
	// Created right after the collection so that it may take the freed slot; a weak pointer that
	// compared slots alone would then find this object.
	UTestHolder* const Next = NewObject<UTestHolder>();
	Next->AddToRoot();
	EXPECT_EQ(Weak.Get(true), nullptr);
	EXPECT_TRUE(TWeakObjectPtr<UTestHolder>(Next).IsValid());
}

TEST_F(FGarbageCollectionTest, StrongPointersAndRootsKeepObjectsAliveUntilReleased)
{
	TStrongObjectPtr<UTestHolder> Strong(NewObject<UTestHolder>());
	UTestHolder* const Rooted = MakeRootedHolder();
	UTestHolder* const ReachedFromStrong = NewObject<UTestHolder>();
	Strong->Held = ReachedFromStrong;
	const TWeakObjectPtr<UTestHolder> WeakStrong = Strong.Get();
	const TWeakObjectPtr<UTestHolder> WeakReached = ReachedFromStrong;
	const TWeakObjectPtr<UTestHolder> WeakRooted = Rooted;

	// A strongly held object marked as garbage stays in memory (still invalid) while it is held.
	Strong->MarkAsGarbage();
	static_cast<void>(CollectGarbage());
	EXPECT_EQ(WeakStrong.Get(true), Strong.Get());
	EXPECT_FALSE(Strong.IsValid());
	// A held object keeps its own references alive even after it was marked as garbage.
	EXPECT_TRUE(WeakReached.IsValid());
	EXPECT_TRUE(WeakRooted.IsValid());

	TStrongObjectPtr<UTestHolder> Copy = Strong;
	Strong.Reset();
	static_cast<void>(CollectGarbage());
	EXPECT_NE(WeakStrong.Get(true), nullptr) << "the copy still holds it";
	Copy.Reset();
	Rooted->RemoveFromRoot();
	// The three are the strongly held object, the one it reached through Held, and the formerly
	// rooted one.
	EXPECT_EQ(CollectGarbage(), 3);
	EXPECT_EQ(WeakStrong.Get(true), nullptr);
	EXPECT_FALSE(WeakReached.IsValid());
	EXPECT_FALSE(WeakRooted.IsValid());
}

TEST_F(FGarbageCollectionTest, OutersReportedReferencesAndUnreflectedPointers)
{
	UTestHolder* const Container = NewObject<UTestHolder>();
	UTestHolder* const Inner = NewObject<UTestHolder>(Container);
	// The root is on the inner object, so Container survives only as the outer of something live.
	Inner->AddToRoot();
	UTestReporter* const Reporter = NewObject<UTestReporter>();
	Reporter->AddToRoot();
	UTestHolder* const Reported = NewObject<UTestHolder>();
	Reporter->Reported.Add(Reported);
	UTestHolder* const OnlyUnreflected = NewObject<UTestHolder>();
	Inner->Unreflected = OnlyUnreflected;
	const TWeakObjectPtr<UTestHolder> WeakContainer = Container;
	const TWeakObjectPtr<UTestHolder> WeakReported = Reported;
	const TWeakObjectPtr<UTestHolder> WeakUnreflected = OnlyUnreflected;

	// The one reclaimed object is OnlyUnreflected: a plain pointer in a live object is invisible
	// to the collector.
	EXPECT_EQ(CollectGarbage(), 1);
	EXPECT_TRUE(WeakContainer.IsValid()) << "a live object keeps its outer";
	EXPECT_TRUE(WeakReported.IsValid());
	EXPECT_FALSE(WeakUnreflected.IsValid());

	Reported->MarkAsGarbage();
	static_cast<void>(CollectGarbage());
	ASSERT_EQ(Reporter->Reported.Num(), 1);
	EXPECT_EQ(Reporter->Reported[0], nullptr);
}

TEST_F(FGarbageCollectionTest, CollectsBetweenFramesOnItsIntervalOrOnRequest)
{
	const TWeakObjectPtr<UTestHolder> First = NewObject<UTestHolder>();
	EXPECT_FALSE(TickGarbageCollection(GarbageCollectionIntervalSeconds * 0.5));
	EXPECT_TRUE(First.IsValid());
	// The two halves add up to one full interval, which shows that elapsed time accumulates across
	// ticks.
	EXPECT_TRUE(TickGarbageCollection(GarbageCollectionIntervalSeconds * 0.5));
	EXPECT_FALSE(First.IsValid());

	const TWeakObjectPtr<UTestHolder> Second = NewObject<UTestHolder>();
	// Would collect if the accumulated time had not restarted after the previous collection.
	EXPECT_FALSE(TickGarbageCollection(0.016));
	RequestGarbageCollection();
	EXPECT_TRUE(TickGarbageCollection(0.0));
	EXPECT_FALSE(Second.IsValid());
	// The request was used up by the tick before, so this one waits for the interval again.
	EXPECT_FALSE(TickGarbageCollection(0.016));
}

TEST_F(FGarbageCollectionTest, ShutdownDestroysEverythingAndTheSystemStartsAgain)
{
	int32 Destroyed = 0;
	UTestHolder* const Rooted = MakeRootedHolder();
	Rooted->DestroyCounter = &Destroyed;
	TStrongObjectPtr<UTestHolder> Strong(NewObject<UTestHolder>());
	Strong->DestroyCounter = &Destroyed;
	const TWeakObjectPtr<UPackage> Transient = GetTransientPackage();

	ShutdownObjectSystem();
	// Neither a root nor a strong pointer protects an object from shutdown; both destructors write
	// to the local counter, which must still be in scope.
	EXPECT_EQ(Destroyed, 2);
	EXPECT_EQ(GetNumObjects(), 0);
	EXPECT_EQ(Strong.Get(), nullptr);
	EXPECT_FALSE(Transient.IsValid());

	// No explicit start call is needed: creating an object brings up the system with a new
	// transient package.
	UTestHolder* const Fresh = NewObject<UTestHolder>();
	EXPECT_EQ(Fresh->GetOuter(), GetTransientPackage());
	EXPECT_EQ(GetTransientPackage()->GetName(), FString(TEXT("/Engine/Transient")));
	Strong.Reset();
}
} // namespace
