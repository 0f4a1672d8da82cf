#pragma once
// The user-facing clean actions: each checks its gates, does its work and
// reports through notices; the space-freeing ones leave a result card.
#include <cstdint>
#include <string>

namespace rgw {

struct App;

void cleanSelected(App& app);
void quickOptimize(App& app);
void deepClean(App& app);
void clearThumbnails(App& app);
void emptyRecycleBin(App& app);
void deleteCrashDumps(App& app);
// Fallback window: free and total bytes of every drive A: to Z:.
void showDriveSpace(App& app);
// Fallback window: the result card on the clipboard.
void copyReport(App& app);
void setResultCard(App& app, const std::string& title, const std::string& body, uint64_t freeBefore,
                   uint64_t freeAfter);

namespace CrashDumps {
void refresh(App& app);
}

}  // namespace rgw
