/* Progress and message windows of libtovutil.so: the status window (Status*) and the
 * worker dialog (TOVDialog*).
 *
 * With a display (DISPLAY or WAYLAND_DISPLAY set) these are SDL windows; without one, or
 * when TOVUTIL_UI=terminal, the same calls work on the terminal: the status line is redrawn
 * in place on stderr, questions are asked as [y/N] on standard input, and Ctrl-C is a
 * cancel request. When standard input is no terminal (or TOVUTIL_UI=unattended) questions
 * take their default answer and say so on stderr. TOVUTIL_UI=window forces windows.
 * Message boxes are SDL's; where those cannot be shown (or with TOVUTIL_BOX=drawn) the
 * library draws its own. TOVUTIL_FONT names the TrueType font file of the windows.
 *
 * Window handles are opaque pointers. An owner window given to StatusInit or TOVDialogInit
 * is a handle the caller registered with the library's data-block registry (CopyData); the
 * library never draws into it, it only sends it blocks:
 *   - StatusClose sends the final text with tag 0x1234, the status window as sender;
 *   - restoring a minimised status window sends tag 0x900 with no data (size 0).
 */
#ifndef TOVUTIL_STATUS_H
#define TOVUTIL_STATUS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Status window ------------------------------------------------------------------ */

/* Called on the job's thread when the user confirms a cancel request. */
typedef void (*TOVStatusCancelFn)(void);

/* Stores the module instance, owner window and never-wait flag; returns the instance. */
void* StatusInit(void* instance, void* owner, int never_wait);
/* Opens the status window with its title and fixed second line; 1 on success, else 0. */
int StatusOpen(const char* title, const char* second_line, TOVStatusCancelFn cancel);
/* Shows the status text (and the window, if hidden and not minimised). */
void StatusSet(const char* text);
/* Handles pending input; non-zero when the window was closed by the user (or a quit). */
int StatusCheck(void);
/* Yes/No question; 1 for Yes, 0 for No. default_no makes No the default answer. */
int StatusAsk(const char* question, int default_no);
/* A cancel request: asks "Do you want to cancel?" once; non-zero when (now) cancelled. */
int StatusDoCancel(void);
/* Message box titled like the status window (error icon when error is set). */
void StatusMessage(const char* text, int error);
void StatusMessageTitle(const char* text, const char* caption, int error);
/* The status window while visible, else the owner window. */
void* StatusGetHWND(void);
/* Closes the window. With wait set (and StatusInit's never_wait clear) a visible window
 * stays, its button reading "Done", until the user presses it or closes the window. */
void StatusClose(int wait);

/* ---- Worker dialog -------------------------------------------------------------------- */

/* The worker runs on its own thread with the value given to TOVDialogInit and the dialog. */
typedef intptr_t (*TOVDialogWorkerFn)(intptr_t value, void* dialog);
/* Gets the command identifier (2: cancel/close, also the Cancel/Done button); returns 0 to
 * let the dialog close. */
typedef int (*TOVDialogCommandFn)(void* dialog, int command);
typedef void (*TOVDialogTimerFn)(void* dialog);

/* Events a message filter sees. The codes keep the numbers of the window messages they
 * stand for, so a filter written against those numbers still matches:
 *   TOVDLG_CREATE      (0x0001) the dialog window exists and has been placed
 *   TOVDLG_DESTROY     (0x0002) the dialog is going away
 *   TOVDLG_SETFOCUS    (0x0007) the dialog got the keyboard focus
 *   TOVDLG_PAINT       (0x000F) the dialog is about to be drawn
 *   TOVDLG_CLOSE       (0x0010) the close box (or Ctrl-C on the terminal)
 *   TOVDLG_QUERYEND    (0x0011) the session ends (SDL quit request)
 *   TOVDLG_KEYDOWN     (0x0100) a key; param1 = SDL key code, param2 = SDL modifiers
 *   TOVDLG_COMMAND     (0x0111) a command; param1 = identifier (2 = Cancel button)
 *   TOVDLG_TIMER       (0x0113) the dialog timer; param1 = 1
 *   TOVDLG_MOUSEDOWN   (0x0201) left button down; param1 = x, param2 = y
 *   TOVDLG_MOUSEUP     (0x0202) left button up; param1 = x, param2 = y
 *   TOVDLG_WORKERDONE  (0x8C88) the worker returned; param1 = the dialog
 * A filter that returns non-zero has handled the event; the dialog does nothing more. */
enum {
  TOVDLG_CREATE = 0x0001,
  TOVDLG_DESTROY = 0x0002,
  TOVDLG_SETFOCUS = 0x0007,
  TOVDLG_PAINT = 0x000F,
  TOVDLG_CLOSE = 0x0010,
  TOVDLG_QUERYEND = 0x0011,
  TOVDLG_KEYDOWN = 0x0100,
  TOVDLG_COMMAND = 0x0111,
  TOVDLG_TIMER = 0x0113,
  TOVDLG_MOUSEDOWN = 0x0201,
  TOVDLG_MOUSEUP = 0x0202,
  TOVDLG_WORKERDONE = 0x8C88
};

typedef struct TOVDialogEvent {
  uint32_t message; /* one of TOVDLG_* */
  uintptr_t param1;
  intptr_t param2;
} TOVDialogEvent;

typedef intptr_t (*TOVDialogFilterFn)(void* dialog, const TOVDialogEvent* event);

/* Runs the worker dialog: creates the window (show_command: 0 hidden, 2/6/7 minimised,
 * anything else shown), starts the worker on its own thread and handles the dialog until it
 * closes. Returns the worker's result (after the worker has ended), or 0 when the dialog
 * could not be created. With close_when_done set, or when the worker returns non-zero, the
 * dialog closes by itself when the worker ends; otherwise its title gets " - Done!" and its
 * Cancel button becomes "Done". */
intptr_t TOVDialogInit(void* instance, void* owner, intptr_t value, int show_command,
                       int close_when_done, TOVDialogWorkerFn worker, TOVDialogCommandFn command);
/* 1 Yes, 0 No, 2 Cancel. Style 32-63 adds Cancel; the low five bits choose the default
 * button: 0 the second, 2 the third, anything else the first. */
int TOVDialogAsk(const char* question, int style);
/* 0 for OK, 2 otherwise. Style 32-63 adds Cancel; low five bits 2 make it the default. */
int TOVDialogMessage(const char* text, int style);
/* Stores the message filter (null removes it); returns it. */
TOVDialogFilterFn TOVDialogSetFilter(TOVDialogFilterFn filter);
/* Starts (or restarts) the dialog's timer 1; returns 1, or 0 when no dialog is open. */
uintptr_t TOVDialogSetTimer(TOVDialogTimerFn callback, uint32_t interval_ms);

/* What a dialog template would give: call before TOVDialogInit. The caption (default: the
 * program's name) and the first contents of the text area. Either may be null. */
void TOVDialogTemplate(const char* caption, const char* text);
/* Replaces the text of the dialog's text area (lines split at '\n'); callable from the
 * worker thread. Returns 1, or 0 when `dialog` is not the open dialog. */
int TOVDialogSetText(void* dialog, const char* text);

#ifdef __cplusplus
}
#endif

#endif
