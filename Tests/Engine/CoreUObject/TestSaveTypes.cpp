/*
 * Lists the fields of the test structures and classes for the reflection system, and builds an
 * object full of edge values for save tests. The lists decide what that system sees: a member left
 * out, such as DestroyCounter, stays unreflected, while FIELD_NOSAVE lists one without the save
 * mark. The fixture registers the types before a test body runs and shuts the object system down
 * afterwards. FillEveryKind takes its nodes from MakeNode, whose seed varies the label, tag, GUID,
 * location and number of leaves.
 */
#include "Engine/CoreUObject/TestSaveTypes.h"

#include "CoreUObject/GarbageCollection.h"

#include <limits>

BEGIN_STRUCT(FTestLeaf, "TestLeaf")
FIELD(Id)
FIELD(Amount)
END_STRUCT()

BEGIN_STRUCT(FTestNode, "TestNode")
FIELD(Label)
FIELD(Tag)
FIELD(Guid)
FIELD(Location)
FIELD(Rotation)
FIELD(Leaves)
FIELD(Numbers)
FIELD(Wide)
FIELD(Floats)
FIELD(Doubles)
FIELD(Texts)
FIELD(Tags)
FIELD(Ids)
FIELD(Points)
FIELD(Turns)
END_STRUCT()

BEGIN_STRUCT(FTestBranch, "TestBranch")
FIELD(Depth)
FIELD(Nodes)
FIELD(Watched)
END_STRUCT()

BEGIN_STRUCT(FTestEvolveV1, "TestEvolveV1")
FIELD(Kept)
FIELD(Retyped)
FIELD(Removed)
FIELD(Child)
FIELD(List)
FIELD(Spot)
END_STRUCT()

BEGIN_STRUCT(FTestEvolveV2, "TestEvolveV2")
FIELD(Spot)
FIELD(Added)
FIELD(Retyped)
FIELD(List)
FIELD(Kept)
FIELD(Child)
END_STRUCT()

BEGIN_STRUCT(FTestRecursive, "TestRecursive")
FIELD(Level)
FIELD(Children)
END_STRUCT()

BEGIN_STRUCT(FTestPose, "TestPose")
FIELD(Id)
FIELD(Ready)
FIELD(Where)
FIELD(Leaf)
FIELD_NOSAVE(Scratch)
FIELD(Label)
FIELD(After)
FIELD(Last)
END_STRUCT()

BEGIN_STRUCT(FTestDeepPose, "TestDeepPose")
FIELD(Tip)
FIELD(Children)
END_STRUCT()

BEGIN_CLASS(UTestSaveGame, "/Script/KVTests")
FIELD(Int)
FIELD(Int64)
FIELD(Float)
FIELD(Double)
FIELD(Bool)
FIELD(Text)
FIELD(Name)
FIELD(Guid)
FIELD(Vector)
FIELD(Rotator)
FIELD(Node)
FIELD(Nodes)
FIELD(Branch)
FIELD(Branches)
FIELD_NOSAVE(Unsaved)
FIELD(Reference)
FIELD(Pointer)
FIELD(References)
END_CLASS()

BEGIN_CLASS(UTestTinySave, "/Script/KVTests")
FIELD(Score)
FIELD(Callsign)
FIELD(Ready)
END_CLASS()

BEGIN_CLASS(UTestHolder, "/Script/KVTests")
FIELD(Held)
FIELD(Many)
FIELD(Branch)
END_CLASS()

BEGIN_CLASS(UTestAbstract, "/Script/KVTests")
END_CLASS()

void UTestHolder::BeginDestroy()
{
	// Only a test that wants to count destroyed holders sets the pointer. The counter must outlive
	// the holder, whose destruction can come as late as TearDown.
	if (DestroyCounter != nullptr)
	{
		++*DestroyCounter;
	}
	Super::BeginDestroy();
}

void RegisterTestSaveTypes()
{
	// The classes registered below name this package, so it comes first.
	RegisterScriptPackage(TEXT("/Script/KVTests"));
	RegisterStructs<FTestLeaf, FTestNode, FTestBranch, FTestEvolveV1, FTestEvolveV2, FTestRecursive, FTestPose,
		FTestDeepPose>();
	RegisterClasses<UTestSaveGame, UTestTinySave, UTestHolder, UTestAbstract>();
}

void FObjectSystemTest::SetUp()
{
	RegisterTestSaveTypes();
}

void FObjectSystemTest::TearDown()
{
	ShutdownObjectSystem();
}

namespace
{
// Gives equal nodes for equal seeds. Seed % 4 sets the number of leaves: seed 3 gives three, with
// ids -1, 2 and 5, and seed 4 gives none.
FTestNode MakeNode(int32 Seed)
{
	FTestNode Node;
	Node.Label = Seed % 2 == 0 ? FString(TEXT("Nodo ")) + FString::FromInt(Seed) : FString(TEXT("Caída ñ 名"));
	Node.Tag = FName(FName(TEXT("Node")), Seed + 1);
	Node.Guid = FGuid(0xDEADBEEFu, static_cast<uint32>(Seed), 0u, 0xFFFFFFFFu);
	// Negative zero equals 0.0 under ==, so only its bits show a lost sign. 1.0e-310 lies below
	// the smallest normal double.
	Node.Location = FVector(-0.0, 1.0e-310, static_cast<double>(Seed) * 100.25);
	Node.Rotation = FRotator(89.9, -179.5, std::numeric_limits<double>::infinity());
	for (int32 Index = 0; Index < Seed % 4; ++Index)
	{
		Node.Leaves.Add(FTestLeaf{Index * 3 - 1, std::numeric_limits<float>::denorm_min() * static_cast<float>(Index)});
	}
	Node.Numbers = {std::numeric_limits<int32>::min(), -1, 0, 1, std::numeric_limits<int32>::max()};
	Node.Wide = {std::numeric_limits<int64>::min(), std::numeric_limits<int64>::max()};
	Node.Floats = {-0.0f, std::numeric_limits<float>::max(), -std::numeric_limits<float>::infinity()};
	Node.Doubles = {std::numeric_limits<double>::lowest(), std::numeric_limits<double>::min(), 0.1};
	Node.Texts = {FString(), FString(TEXT("ASCII")), FString(TEXT("Protección"))};
	Node.Tags = {NAME_None, FName(TEXT("Name_47")), FName(TEXT("Maná_7"))};
	Node.Ids = {FGuid(), FGuid(1, 2, 3, 4)};
	Node.Points = {FVector(1.0, 2.0, 3.0)};
	Node.Turns = {FRotator(0.0, 90.0, 0.0), FRotator(-45.0, 0.0, 12.5)};
	return Node;
}
} // namespace

// Nodes and branches are appended, so a second call on the same object would double them. The
// object references keep the values they had.
void FillEveryKind(UTestSaveGame& Object)
{
	Object.Int = std::numeric_limits<int32>::min();
	Object.Int64 = std::numeric_limits<int64>::max();
	Object.Float = std::numeric_limits<float>::denorm_min();
	Object.Double = -std::numeric_limits<double>::infinity();
	Object.Bool = false;
	Object.Text = FString(TEXT("Añadir señal — 名前"));
	Object.Name = FName(TEXT("WireProbe_1026"));
	Object.Guid = FGuid(0x01234567u, 0x89ABCDEFu, 0xFEDCBA98u, 0x76543210u);
	Object.Vector = FVector(-1.0e300, 0.0, 3.5);
	Object.Rotator = FRotator(-0.0, 359.999, 720.0);
	Object.Node = MakeNode(1);
	for (int32 Index = 0; Index < 3; ++Index)
	{
		// Seeds 2, 3 and 4 give nodes with two, three and no leaves.
		Object.Nodes.Add(MakeNode(Index + 2));
	}
	Object.Branch.Depth = 2;
	Object.Branch.Nodes.Add(MakeNode(9));
	for (int32 Index = 0; Index < 2; ++Index)
	{
		FTestBranch& Branch = Object.Branches.AddDefaulted_GetRef();
		Branch.Depth = Index + 3;
		Branch.Nodes.Add(MakeNode(Index));
		// A default node next to a filled one puts empty arrays inside a nested array.
		Branch.Nodes.Add(FTestNode());
	}
	// Differs from the default of 11, so a test can tell whether a save carried the field.
	Object.Unsaved = 99;
}
