#include "Core/ExclusiveFileLock.h"

#include "Core/FileHelper.h"
#include "Core/FileManager.h"

#include "Engine/Core/FileTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// A child process that takes the lock, tells the parent through a pipe, then waits to be killed.
class FLockHolderProcess
{
public:
	// False when the child could not be started or could not take the lock.
	bool Start(const FString& Path)
	{
		int Ready[2] = {-1, -1};
		if (pipe(Ready) != 0)
		{
			return false;
		}
		Child = fork();
		if (Child == 0)
		{
			close(Ready[0]);
			FExclusiveFileLock Lock;
			const char Answer = Lock.Acquire(Path) ? 'y' : 'n';
			const ssize_t Ignored = write(Ready[1], &Answer, 1);
			static_cast<void>(Ignored);
			for (;;)
			{
				pause();
			}
		}
		close(Ready[1]);
		char Answer = 0;
		const bool bReady = Child > 0 && read(Ready[0], &Answer, 1) == 1 && Answer == 'y';
		close(Ready[0]);
		return bReady;
	}

	// Kills the child without letting it clean up, as a crash would, and waits for it to be gone.
	void Kill()
	{
		if (Child > 0)
		{
			kill(Child, SIGKILL);
			int Status = 0;
			waitpid(Child, &Status, 0);
			Child = -1;
		}
	}

	~FLockHolderProcess() { Kill(); }

private:
	pid_t Child = -1;
};

class FExclusiveFileLockTest : public testing::Test
{
protected:
	void SetUp() override { ASSERT_TRUE(Temp.IsValid()); }

	FTempDirectory Temp;
};

TEST_F(FExclusiveFileLockTest, LockHeldByAnotherProcessIsRefusedUntilThatProcessDies)
{
	const FString Path = Temp.Child(TEXT("profile.lock"));
	FLockHolderProcess Holder;
	ASSERT_TRUE(Holder.Start(Path));

	// Content written while the other process holds the lock shows that a refused attempt truncates nothing.
	ASSERT_TRUE(FFileHelper::SaveStringToFile(TEXT("held elsewhere"), Path));
	FLogCapture Log;
	FExclusiveFileLock Lock;
	EXPECT_FALSE(Lock.Acquire(Path));
	EXPECT_FALSE(Lock.IsHeld());
	EXPECT_EQ(Log.Warnings().Num(), 1);
	EXPECT_EQ(IFileManager::Get().FileSize(Path), 14);

	Holder.Kill();
	ASSERT_TRUE(Lock.Acquire(Path));
	EXPECT_TRUE(Lock.IsHeld());
	EXPECT_EQ(IFileManager::Get().FileSize(Path), 0);
}

TEST_F(FExclusiveFileLockTest, SecondHandleInTheSameProcessIsRefusedUntilTheFirstReleases)
{
	const FString Path = Temp.Child(TEXT("Nested/profile.lock"));
	ASSERT_TRUE(IFileManager::Get().MakeDirectory(Temp.Child(TEXT("Nested"))));
	FLogCapture Log;
	FExclusiveFileLock First;
	ASSERT_TRUE(First.Acquire(Path));
	EXPECT_TRUE(IFileManager::Get().FileExists(Path));
	{
		FExclusiveFileLock Second;
		EXPECT_FALSE(Second.Acquire(Path));
		// Acquiring again on the holding handle replaces its own lock instead of colliding with it.
		EXPECT_TRUE(First.Acquire(Path));
		FExclusiveFileLock Moved = std::move(First);
		EXPECT_FALSE(First.IsHeld());
		EXPECT_TRUE(Moved.IsHeld());
		EXPECT_FALSE(Second.Acquire(Path));
	}
	FExclusiveFileLock Third;
	EXPECT_TRUE(Third.Acquire(Path));
	Third.Release();
	EXPECT_TRUE(First.Acquire(Path));
	EXPECT_EQ(Log.Warnings().Num(), 2);
}

TEST_F(FExclusiveFileLockTest, RefusesADirectoryOrAMissingFolder)
{
	FLogCapture Log;
	FExclusiveFileLock Lock;
	EXPECT_FALSE(Lock.Acquire(Temp.Path()));
	EXPECT_FALSE(Lock.Acquire(Temp.Child(TEXT("missing/profile.lock"))));
	EXPECT_FALSE(Lock.IsHeld());
	EXPECT_EQ(Log.Warnings().Num(), 2);
}
} // namespace
