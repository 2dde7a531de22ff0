// URL Vorrel 95's extension: hands the page (or a link on it) to the program on this
// computer through its native-messaging host, and shows the program's answer on the
// toolbar button for a few seconds. It sends nothing anywhere else.

const api = globalThis.browser ?? globalThis.chrome;
const HOST = "com.calderfenn.vorrel";
const MENU_ID = "vorrel-file-link";
const ANSWER_SHOWN_MS = 4000;

api.runtime.onInstalled.addListener(() => {
  api.contextMenus.create({
    id: MENU_ID,
    title: "File this link with URL Vorrel 95",
    contexts: ["link"],
  });
});

// The text selected in the tab, when the page lets an extension read it (the browser's
// own pages do not: their title is sent then).
async function selectedText(tabId) {
  try {
    const [result] = await api.scripting.executeScript({
      target: { tabId },
      func: () => String(globalThis.getSelection?.() ?? ""),
    });
    return typeof result?.result === "string" ? result.result : "";
  } catch {
    return "";
  }
}

// The text of the link the context menu was opened on; Firefox gives it, Chromium does not.
async function linkText(tabId, info) {
  if (typeof info.linkText === "string") return info.linkText;
  if (typeof info.selectionText === "string" && info.selectionText) return info.selectionText;
  try {
    const [result] = await api.scripting.executeScript({
      target: { tabId, frameIds: [info.frameId ?? 0] },
      func: (href) => {
        for (const a of document.querySelectorAll("a[href]")) {
          if (a.href === href) return a.innerText || a.textContent || "";
        }
        return "";
      },
      args: [info.linkUrl],
    });
    return typeof result?.result === "string" ? result.result : "";
  } catch {
    return "";
  }
}

async function showAnswer(tabId, ok, text) {
  const badge = ok ? "\u2713" : "!";
  try {
    await api.action.setBadgeBackgroundColor({ tabId, color: ok ? "#2e7d32" : "#c62828" });
    await api.action.setBadgeText({ tabId, text: badge });
    await api.action.setTitle({ tabId, title: `URL Vorrel 95: ${text}` });
  } catch {
    return; // the tab has gone
  }
  setTimeout(() => {
    api.action.setBadgeText({ tabId, text: "" }).catch(() => {});
    api.action.setTitle({ tabId, title: "File this page with URL Vorrel 95" }).catch(() => {});
  }, ANSWER_SHOWN_MS);
}

async function send(tabId, message) {
  let answer;
  try {
    answer = await api.runtime.sendNativeMessage(HOST, message);
  } catch (error) {
    await showAnswer(tabId, false,
      `not reached (${error?.message ?? error}). Run "vorrel --register-browsers" once.`);
    return;
  }
  const ok = answer?.ok === true;
  await showAnswer(tabId, ok, typeof answer?.text === "string" ? answer.text : "no answer");
}

// The toolbar button and its key.
api.action.onClicked.addListener(async (tab) => {
  if (!tab?.id || !tab.url) return;
  const selection = await selectedText(tab.id);
  await send(tab.id, {
    url: tab.url,
    title: tab.title ?? "",
    selection,
    kind: "page",
  });
});

api.contextMenus.onClicked.addListener(async (info, tab) => {
  if (info.menuItemId !== MENU_ID || !info.linkUrl || !tab?.id) return;
  const text = await linkText(tab.id, info);
  await send(tab.id, {
    url: info.linkUrl,
    title: text,
    selection: "",
    kind: "link",
  });
});
