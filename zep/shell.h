// The menu shell zep: the start screen, the format menus, the drive-settings dialog and the
// start of a format program with the drive settings on its command line.
#pragma once

#include "platform/dos/process.h"
#include "toolkit/menu.h"
#include "zep/settings.h"

// The program's message box: the text in a box with one button and the help topic
// "Окно сообщения"; the operation is not shown.
void error_box(const char* operation, const char* text);

// The message for a program that could not be started, or nullptr when none is shown.
const char* zep_launch_message(dos::ExecResult::Status status);

// Runs the format program `name` (found in zep's own directory, the current directory or along
// PATH) with the five settings and waits for it; the terminal is the child's meanwhile. The
// child's exit code is ignored.
void zep_run_program(const char* name);

// The settings dialog " Установка параметров " over the program's settings (the main menu's
// first item pushes it on the window stack).
Window* zep_params_dialog_new();
void zep_params_dialog(ClientData* menu, Event& ev);

// Main menu items: push the Ладор or the VMS submenu.
void zep_menu_lador(ClientData* menu, Event& ev);
void zep_menu_vms(ClientData* menu, Event& ev);

// The settings dialog's " Сохранить ": writes zep.cnf (a message when that fails); the dialog
// stays.
void zep_save_cb(ClientData* button, Event& ev);
// The settings dialog's " По умолчанию ": the defaults in memory, then the dialog closes;
// nothing is written.
void zep_defaults_cb(ClientData* button, Event& ev);

// The menus: the main menu (its " Выход " ends it) and the two submenus (kept: built once,
// pushed by the main menu's items, closed by their own " Выход ").
struct ZepMenus {
  ZepMenus();
  ~ZepMenus();
  ZepMenus(const ZepMenus&) = delete;
  ZepMenus& operator=(const ZepMenus&) = delete;
  Menu* main = nullptr;  // owned by the window stack once pushed
  Menu* lador = nullptr;
  Menu* vms = nullptr;
};

// The whole program; returns the exit code.
int zep_main();
