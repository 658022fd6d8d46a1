#pragma once

#include <filesystem>
#include <string>

namespace eng {

// The lock that tells another copy of the game that this one saves: progress.db.lock beside the save,
// held with flock for as long as the game runs.
class SaveLock {
  public:
    enum class Taken { Yes, HeldByAnother, CannotOpen };

    SaveLock() = default;
    ~SaveLock();
    SaveLock(const SaveLock&) = delete;
    SaveLock& operator=(const SaveLock&) = delete;

    Taken take(const std::filesystem::path& file);
    // Why the lock file could not be opened, in the system's words.
    const std::string& whyNot() const { return whyNot_; }
    // Keeps the lock on the file at its name: one deleted (the folder with it, say) is made and taken again,
    // before another copy could take it.
    void keep();

  private:
    std::filesystem::path file_;
    int fd_ = -1;
    bool toldLost_ = false;
    std::string whyNot_;
};

}  // namespace eng
