// The first-expedition check's phase walk on the real menu and HUD (-NoRender's font metrics): nine cases in
// order, all passing; without a HUD the four HUD cases fail, the panel case included, and the others still pass.

#include "Korvanthel/UI/KVController.h"
#include "Korvanthel/World/KVGameMode.h"

#include "Game/Support/KVMenuTestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace
{
using namespace KVMenuTest;

const std::vector<std::string> CaseNames = {"serialized_bytes_equal_stock_at_three_sizes",
	"serialized_cache_bounded_and_readable", "settings_retry_clears_rejected_notice",
	"optional_heritage_page_real_layout", "terminal_short_purpose_optional_detail",
	"hud_secondary_excludes_header_prefix", "hud_panels_within_actual_viewport",
	"operational_notice_precedes_secondary_detail", "critical_heat_keeps_priority"};

class FKVFirstExpeditionWalkTest : public FKVMenuTest
{
protected:
	// Runs the check to its phase 99; the recorded names in order and the failing ones.
	void Walk(std::vector<std::string>& OutNames, std::set<std::string>& OutFailing)
	{
		// The test clock stands still unless moved: a tenth of a second per frame.
		for (int32 Frame = 0; Frame < 600 && GameMode()->TestPhase != 99; ++Frame)
		{
			Clock.AdvanceMilliseconds(100);
			RunFrames(1);
		}
		ASSERT_EQ(GameMode()->TestPhase, 99);
		ASSERT_NE(GameMode()->TestCases, nullptr);
		for (const FJsonMember& Member : GameMode()->TestCases->GetValues())
		{
			OutNames.push_back(Member.Key.ToUtf8());
			if (!Member.Value->AsObject()->GetBoolField(TEXT("pass")))
			{
				OutFailing.insert(Member.Key.ToUtf8());
			}
		}
	}
};

TEST_F(FKVFirstExpeditionWalkTest, NineCasesPassInOrder)
{
	StartGame(1280, 720, EMenuRenderer::NoRender, TEXT("-KRVLAutoTest -KRVLFirstExpedition"));
	std::vector<std::string> Names;
	std::set<std::string> Failing;
	Walk(Names, Failing);
	EXPECT_EQ(Names, CaseNames);
	EXPECT_TRUE(Failing.empty()) << *Failing.begin();
}

TEST_F(FKVFirstExpeditionWalkTest, WithoutAHudEveryHudCaseFailsAndIsRecorded)
{
	StartGame(1280, 720, EMenuRenderer::NoRender, TEXT("-KRVLAutoTest -KRVLFirstExpedition"));
	ASSERT_NE(Controller(), nullptr);
	Controller()->ClientSetHUD(nullptr);
	std::vector<std::string> Names;
	std::set<std::string> Failing;
	Walk(Names, Failing);
	EXPECT_EQ(Names, CaseNames);
	EXPECT_EQ(Failing,
		(std::set<std::string>{"hud_secondary_excludes_header_prefix", "hud_panels_within_actual_viewport",
			"operational_notice_precedes_secondary_detail", "critical_heat_keeps_priority"}));
}
} // namespace
