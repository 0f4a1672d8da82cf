#pragma once
// The page's window as the tray, the page and the fallback window show, hide
// and close it.
namespace rgw {

struct App;

void bringHostToFront(App& app);
void hideToTray(App& app);
// The host window's close: hide to the tray when trayClose is on, else quit.
void closeHostWindow(App& app);

}  // namespace rgw
