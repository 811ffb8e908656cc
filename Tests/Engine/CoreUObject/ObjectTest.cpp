/*
 * Checks how objects are identified and described: names and outer chains form paths that can be
 * looked up again, casts and NewObject follow the class hierarchy, and registration records
 * classes, structures and their fields. The expectations mirror the declarations in
 * TestSaveTypes.h, so adding, reordering or re-marking a field there means changing the table here
 * too. No test asks for a collection, which lets them hold raw pointers to objects that nothing
 * roots.
 */
#include "CoreUObject/Object.h"

#include "Core/Logging.h"
#include "CoreUObject/Class.h"
#include "CoreUObject/GarbageCollection.h"
#include "CoreUObject/Package.h"
#include "CoreUObject/Reflection.h"
#include "CoreUObject/SaveGame.h"
#include "Engine/CoreUObject/TestSaveTypes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using FObjectTest = FObjectSystemTest;

// Being a scope guard, it turns output back on even when a failed ASSERT leaves the test early.
// The destructor enables output whatever the state was before, so the inner of two nested guards
// would end the silence for both.
class FQuietLog
{
public:
	FQuietLog() { FLog::SetStdoutEnabled(false); }
	~FQuietLog() { FLog::SetStdoutEnabled(true); }
};

TEST_F(FObjectTest, NamesAndPathsFollowTheOuterChain)
{
	UPackage* const Package = UPackage::CreatePackage(TEXT("/Temp/Cases"));
	UTestHolder* const Outer = NewObject<UTestHolder>(Package, nullptr, FName(TEXT("Store")));
	UTestSaveGame* const Inner = NewObject<UTestSaveGame>(Outer, nullptr, FName(TEXT("Profile")));
	EXPECT_EQ(Package->GetOuter(), nullptr);
	EXPECT_EQ(Package->GetPathName(), FString(TEXT("/Temp/Cases")));
	// The path is read from the outermost object inwards: "/Temp/Cases", then ".Store", then
	// ".Profile". A package has no outer and its name is already a full path.
	EXPECT_EQ(Inner->GetPathName(), FString(TEXT("/Temp/Cases.Store.Profile")));
	// The search climbs past Store, which is not a package, to the first outer of the requested
	// type.
	EXPECT_EQ(Inner->GetTypedOuter<UPackage>(), Package);
	EXPECT_EQ(Inner->GetTypedOuter<UTestHolder>(), Outer);
	EXPECT_EQ(FindObjectByPath(TEXT("/Temp/Cases.Store.Profile")), Inner);
	EXPECT_EQ(FindObjectByPath(TEXT("/Temp/Cases.Store.Nothing")), nullptr);

	UTestHolder* const First = NewObject<UTestHolder>();
	UTestHolder* const Second = NewObject<UTestHolder>();
	EXPECT_EQ(First->GetOuter(), GetTransientPackage());
	// Objects created without a name share the plain name of their class and differ only in the
	// number, which is why the path prefix ends in an underscore.
	EXPECT_EQ(First->GetFName().GetPlainNameString(), FString(TEXT("TestHolder")));
	EXPECT_EQ(Second->GetFName().GetPlainNameString(), FString(TEXT("TestHolder")));
	EXPECT_NE(First->GetFName(), Second->GetFName());
	EXPECT_TRUE(First->GetPathName().StartsWith(TEXT("/Engine/Transient.TestHolder_"), ESearchCase::CaseSensitive));
}

TEST_F(FObjectTest, ClassesFormAHierarchyForIsACastAndNewObject)
{
	const FQuietLog Quiet;
	UTestSaveGame* const Save = NewObject<UTestSaveGame>();
	UObject* const AsObject = Save;
	EXPECT_TRUE(Save->IsA<USaveGame>());
	EXPECT_TRUE(Save->IsA<UObject>());
	EXPECT_FALSE(Save->IsA<UTestHolder>());
	EXPECT_FALSE(Save->IsA(nullptr));
	EXPECT_EQ(Cast<USaveGame>(AsObject), Save);
	EXPECT_EQ(Cast<UTestHolder>(AsObject), nullptr);
	EXPECT_EQ(Cast<UTestHolder>(static_cast<UObject*>(nullptr)), nullptr);

	// NewObject with a class argument makes that class when it derives from the template type.
	UObject* const Made = NewObject<UObject>(nullptr, UTestTinySave::StaticClass());
	ASSERT_NE(Made, nullptr);
	EXPECT_EQ(Made->GetClass(), UTestTinySave::StaticClass());
	// A class that does not derive from the template type gives null instead of a wrongly typed
	// pointer.
	EXPECT_EQ(NewObject<UTestSaveGame>(nullptr, UTestHolder::StaticClass()), nullptr);
	EXPECT_EQ(NewObject<UObject>(nullptr, UTestAbstract::StaticClass()), nullptr);
	EXPECT_TRUE(UTestAbstract::StaticClass()->IsAbstract());
}

TEST_F(FObjectTest, RegistrationRecordsNamesPathsPackagesAndFieldOrder)
{
	UClass* const Class = UTestSaveGame::StaticClass();
	EXPECT_EQ(Class->GetName(), FString(TEXT("TestSaveGame")));
	EXPECT_EQ(Class->GetPathName(), FString(TEXT("/Script/KVTests.TestSaveGame")));
	EXPECT_EQ(Class->GetSuperClass(), USaveGame::StaticClass());
	EXPECT_EQ(USaveGame::StaticClass()->GetPathName(), FString(TEXT("/Script/Engine.SaveGame")));
	EXPECT_EQ(UClass::FindByPath(TEXT("/Script/KVTests.TestSaveGame")), Class);
	EXPECT_EQ(UClass::FindByPath(TEXT("/Script/CoreUObject.Object")), UObject::StaticClass());
	EXPECT_EQ(UClass::FindByPath(TEXT("/Script/KVTests.Missing")), nullptr);
	EXPECT_TRUE(IsScriptPackageRegistered(TEXT("/Script/KVTests")));
	EXPECT_TRUE(IsScriptPackageRegistered(TEXT("/Script/CoreUObject")));
	EXPECT_FALSE(IsScriptPackageRegistered(TEXT("/Script/Nowhere")));

	struct FExpectedField
	{
		const char* Name;
		EPropertyKind Kind;
		bool bSaveGame;
	};
	// Order matters: entries are compared by index with the registered properties. The last four
	// lack the save mark but are registered all the same, since reflection serves the collector
	// and duplication too.
	const FExpectedField Expected[] = {
		{"Int", EPropertyKind::Int, true},
		{"Int64", EPropertyKind::Int64, true},
		{"Float", EPropertyKind::Float, true},
		{"Double", EPropertyKind::Double, true},
		{"Bool", EPropertyKind::Bool, true},
		{"Text", EPropertyKind::Str, true},
		{"Name", EPropertyKind::Name, true},
		{"Guid", EPropertyKind::Guid, true},
		{"Vector", EPropertyKind::Vector, true},
		{"Rotator", EPropertyKind::Rotator, true},
		{"Node", EPropertyKind::Struct, true},
		{"Nodes", EPropertyKind::Array, true},
		{"Branch", EPropertyKind::Struct, true},
		{"Branches", EPropertyKind::Array, true},
		{"Unsaved", EPropertyKind::Int, false},
		{"Reference", EPropertyKind::Object, false},
		{"Pointer", EPropertyKind::Object, false},
		{"References", EPropertyKind::Array, false},
	};
	const TArray<FProperty>& Properties = Class->GetProperties();
	// Must stop the test on a mismatch, because the loop indexes Expected by the number of
	// registered properties.
	ASSERT_EQ(Properties.Num(), static_cast<int32>(std::size(Expected)));
	for (int32 Index = 0; Index < Properties.Num(); ++Index)
	{
		SCOPED_TRACE(Expected[Index].Name);
		// Compared as UTF-8 strings to check the exact letter case, which a comparison of names
		// would ignore.
		EXPECT_EQ(Properties[Index].Name.ToString().ToUtf8(), std::string(Expected[Index].Name));
		EXPECT_EQ(Properties[Index].GetKind(), Expected[Index].Kind);
		EXPECT_EQ(Properties[Index].bSaveGame, Expected[Index].bSaveGame);
	}
	// Index 11 is "Nodes", counting from Int at 0; the lower-case spelling checks that the lookup
	// ignores case.
	EXPECT_EQ(Class->FindPropertyByName(FName(TEXT("nodes"))), &Properties[11]);
	EXPECT_TRUE(Class->HasObjectReferences());

	UScriptStruct* const Node = UScriptStruct::FindByName(FName(TEXT("TestNode")));
	ASSERT_EQ(Node, StaticStruct<FTestNode>());
	EXPECT_EQ(Node->GetSizeBytes(), static_cast<int32>(sizeof(FTestNode)));
	EXPECT_FALSE(Node->HasObjectReferences());
	EXPECT_TRUE(StaticStruct<FTestBranch>()->HasObjectReferences());
	// This structure holds an array of its own type, so the query must end on a type that contains
	// itself as well as answer no.
	EXPECT_FALSE(StaticStruct<FTestRecursive>()->HasObjectReferences());
	const FProperty* const Leaves = Node->FindPropertyByName(FName(TEXT("Leaves")));
	ASSERT_NE(Leaves, nullptr);
	// For an array, Inner describes the element type; GetStruct is then asked of the element, not
	// of the array.
	EXPECT_EQ(Leaves->Inner.Kind, EPropertyKind::Struct);
	EXPECT_EQ(Leaves->Inner.GetStruct(), StaticStruct<FTestLeaf>());
}

TEST_F(FObjectTest, StructureOpsConstructCopyAndDestroyTheRegisteredType)
{
	const UScriptStruct::FOps& Ops = StaticStruct<FTestNode>()->GetOps();
	// Raw aligned bytes hold no object until Construct runs, and no destructor runs for them by
	// itself, so Destruct at the end is what releases the strings copied in.
	alignas(FTestNode) unsigned char Storage[sizeof(FTestNode)];
	Ops.Construct(Storage);
	FTestNode& Made = *reinterpret_cast<FTestNode*>(Storage);
	EXPECT_EQ(Made, FTestNode());
	FTestNode Source;
	Source.Texts = {TEXT("uno"), TEXT("dos")};
	Ops.Copy(Storage, &Source);
	// Changing the source after the copy shows that the copy owns its own array and strings.
	Source.Texts[0] = TEXT("cambiado");
	EXPECT_EQ(Made.Texts[0], FString(TEXT("uno")));
	Ops.Destruct(Storage);
}

TEST_F(FObjectTest, IteratesLiveObjectsOfAClass)
{
	UTestHolder* const A = NewObject<UTestHolder>();
	UTestHolder* const B = NewObject<UTestHolder>();
	static_cast<void>(NewObject<UTestTinySave>());
	std::vector<UObject*> Seen;
	ForEachObjectOfClass(UTestHolder::StaticClass(), [&Seen](UObject* Object) { Seen.push_back(Object); });
	// Expects creation order and exact class membership: the UTestTinySave made above must not
	// appear.
	EXPECT_EQ(Seen, (std::vector<UObject*>{A, B}));
	int32 SaveGames = 0;
	ForEachObjectOfClass(USaveGame::StaticClass(), [&SaveGames](UObject*) { ++SaveGames; });
	// Asking for the base class finds the one UTestTinySave, so derived classes are included.
	EXPECT_EQ(SaveGames, 1);
}
} // namespace
