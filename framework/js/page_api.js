// The page API object `window.weft`: the framework's operations for page code, top frame only.
(() => {
  if (window.top !== window || window.weft) return;
  const bridge = window.weftBridge;
  if (!bridge) return;
  let mockHandler = null;
  const invoke = (cmd, args = {}) => (mockHandler ? Promise.resolve().then(() => mockHandler(cmd, args)) : bridge.invoke(cmd, args));
  const plugin = (name, cmd, args = {}) => invoke('plugin:' + name + '|' + cmd, args);

  const core = Object.freeze({ invoke });

  // Sizes and positions in logical (CSS) or physical (device) pixels.
  class LogicalSize {
    constructor(width, height) { this.type = 'Logical'; this.width = width; this.height = height; }
    toPhysical(scale) { return new PhysicalSize(this.width * scale, this.height * scale); }
  }
  class PhysicalSize {
    constructor(width, height) { this.type = 'Physical'; this.width = width; this.height = height; }
    toLogical(scale) { return new LogicalSize(this.width / scale, this.height / scale); }
  }
  class LogicalPosition {
    constructor(x, y) { this.type = 'Logical'; this.x = x; this.y = y; }
    toPhysical(scale) { return new PhysicalPosition(this.x * scale, this.y * scale); }
  }
  class PhysicalPosition {
    constructor(x, y) { this.type = 'Physical'; this.x = x; this.y = y; }
    toLogical(scale) { return new LogicalPosition(this.x / scale, this.y / scale); }
  }
  const dpi = Object.freeze({ LogicalSize, PhysicalSize, LogicalPosition, PhysicalPosition });

  // Events: a subscription is made by native only when "plugin:event|listen" passes the check.
  const listen = async (event, handler, options = {}) => {
    const id = bridge.addListener(handler);
    try {
      await plugin('event', 'listen', { event, target: options.target ?? null, handler: id });
    } catch (e) {
      bridge.removeListener(id);
      throw e;
    }
    return () => {
      bridge.removeListener(id);
      return plugin('event', 'unlisten', { event, id }).catch(() => {});
    };
  };
  const once = async (event, handler, options) => {
    let unlisten = null;
    let done = false;
    unlisten = await listen(event, (e) => {
      if (done) return;
      done = true;
      if (unlisten) unlisten();
      handler(e);
    }, options);
    return unlisten;
  };
  const event = Object.freeze({
    listen,
    once,
    emit: (event, payload) => plugin('event', 'emit', { event, payload: payload ?? null }),
    emitTo: (target, event, payload) => plugin('event', 'emit_to', { target, event, payload: payload ?? null }),
  });

  const app = Object.freeze({
    getName: () => plugin('app', 'name'),
    getVersion: () => plugin('app', 'version'),
    getIdentifier: () => plugin('app', 'identifier'),
    getWeftVersion: () => plugin('app', 'weft_version'),
    getBundleType: () => plugin('app', 'bundle_type'),
    supportsMultipleWindows: () => plugin('app', 'supports_multiple_windows'),
  });

  class Window {
    constructor(label) { this.label = label; }
    static getCurrent() { return current.window; }
    static async getAll() { return (await plugin('window', 'get_all_windows')).map((l) => new Window(l)); }
    q(cmd, extra = {}) { return plugin('window', cmd, { label: this.label, ...extra }); }
    scaleFactor() { return this.q('scale_factor'); }
    async innerPosition() { const p = await this.q('inner_position'); return new PhysicalPosition(p.x, p.y); }
    async outerPosition() { const p = await this.q('outer_position'); return new PhysicalPosition(p.x, p.y); }
    async innerSize() { const s = await this.q('inner_size'); return new PhysicalSize(s.width, s.height); }
    async outerSize() { const s = await this.q('outer_size'); return new PhysicalSize(s.width, s.height); }
    isFullscreen() { return this.q('is_fullscreen'); }
    isMinimized() { return this.q('is_minimized'); }
    isMaximized() { return this.q('is_maximized'); }
    isFocused() { return this.q('is_focused'); }
    isDecorated() { return this.q('is_decorated'); }
    isResizable() { return this.q('is_resizable'); }
    isMaximizable() { return this.q('is_maximizable'); }
    isMinimizable() { return this.q('is_minimizable'); }
    isClosable() { return this.q('is_closable'); }
    isVisible() { return this.q('is_visible'); }
    isEnabled() { return this.q('is_enabled'); }
    isAlwaysOnTop() { return this.q('is_always_on_top'); }
    title() { return this.q('title'); }
    theme() { return this.q('theme'); }
    currentMonitor() { return this.q('current_monitor'); }
    toggleMaximize() { return this.q('internal_toggle_maximize'); }
    listen(event, handler) { return listen(event, handler, { target: { kind: 'Window', label: this.label } }); }
    emit(event, payload) { return plugin('event', 'emit_to', { target: { kind: 'Window', label: this.label }, event, payload: payload ?? null }); }
  }

  class Webview {
    constructor(label, windowLabel) { this.label = label; this.windowLabel = windowLabel ?? label; }
    static getCurrent() { return current.webview; }
    static async getAll() {
      return (await plugin('webview', 'get_all_webviews')).map((w) => new Webview(w.label, w.windowLabel));
    }
    async position() { const p = await plugin('webview', 'webview_position', { label: this.label }); return new PhysicalPosition(p.x, p.y); }
    async size() { const s = await plugin('webview', 'webview_size', { label: this.label }); return new PhysicalSize(s.width, s.height); }
    toggleDevtools() { return plugin('webview', 'internal_toggle_devtools', { label: this.label }); }
  }

  class WebviewWindow extends Window {
    static getCurrent() { return current.webviewWindow; }
    async position() { return new Webview(this.label).position(); }
    async size() { return new Webview(this.label).size(); }
  }

  const current = { window: null, webview: null, webviewWindow: null };
  const label = bridge.label;
  current.window = new Window(label);
  current.webview = new Webview(label);
  current.webviewWindow = new WebviewWindow(label);

  const window_ = Object.freeze({
    Window,
    getCurrentWindow: () => current.window,
    getAllWindows: Window.getAll,
    primaryMonitor: () => plugin('window', 'primary_monitor'),
    availableMonitors: () => plugin('window', 'available_monitors'),
    monitorFromPoint: (x, y) => plugin('window', 'monitor_from_point', { x, y }),
    cursorPosition: () => plugin('window', 'cursor_position'),
  });
  const webview = Object.freeze({ Webview, getCurrentWebview: () => current.webview, getAllWebviews: Webview.getAll });
  const webviewWindow = Object.freeze({
    WebviewWindow,
    getCurrentWebviewWindow: () => current.webviewWindow,
    getAllWebviewWindows: async () => (await Window.getAll()).map((w) => new WebviewWindow(w.label)),
  });

  const dir = (name) => (path) => plugin('path', 'resolve_directory', { directory: name, path: path ?? null });
  const path = Object.freeze({
    appConfigDir: dir('appConfig'), appDataDir: dir('appData'), appLocalDataDir: dir('appLocalData'),
    appCacheDir: dir('appCache'), appLogDir: dir('appLog'), audioDir: dir('audio'), cacheDir: dir('cache'),
    configDir: dir('config'), dataDir: dir('data'), localDataDir: dir('localData'), desktopDir: dir('desktop'),
    documentDir: dir('document'), downloadDir: dir('download'), executableDir: dir('executable'),
    fontDir: dir('font'), homeDir: dir('home'), pictureDir: dir('picture'), publicDir: dir('public'),
    runtimeDir: dir('runtime'), templateDir: dir('template'), videoDir: dir('video'), tempDir: dir('temp'),
    resourceDir: dir('resource'),
    resolve: (...paths) => plugin('path', 'resolve', { paths }),
    normalize: (p) => plugin('path', 'normalize', { path: p }),
    join: (...paths) => plugin('path', 'join', { paths }),
    dirname: (p) => plugin('path', 'dirname', { path: p }),
    extname: (p) => plugin('path', 'extname', { path: p }),
    basename: (p, ext) => plugin('path', 'basename', { path: p, ext: ext ?? null }),
    isAbsolute: (p) => plugin('path', 'is_absolute', { path: p }),
    sep: '/',
    delimiter: ':',
  });

  // Images, menus and tray icons: the calls exist; this platform's framework answers each with an error.
  const calls = (name, cmds) => Object.freeze(Object.fromEntries(cmds.map((c) => [c, (args) => plugin(name, c, args)])));
  const image = calls('image', ['new', 'from_bytes', 'from_path', 'rgba', 'size']);
  const menu = calls('menu', ['new', 'append', 'prepend', 'insert', 'remove', 'remove_at', 'items', 'get', 'popup',
    'create_default', 'set_as_app_menu', 'set_as_window_menu', 'text', 'set_text', 'is_enabled', 'set_enabled',
    'set_accelerator', 'is_checked', 'set_checked', 'set_icon']);
  const tray = calls('tray', ['new', 'get_by_id', 'remove_by_id', 'set_icon', 'set_menu', 'set_tooltip', 'set_title',
    'set_visible', 'set_temp_dir_path', 'set_icon_as_template', 'set_show_menu_on_left_click']);

  // Test doubles: replace every call of this page by a handler of the page's own.
  const mocks = Object.freeze({
    mockIPC: (handler) => { mockHandler = handler; },
    clearMocks: () => { mockHandler = null; },
  });

  // A drag region: a primary-button press asks to move the window; a double click toggles maximize.
  window.addEventListener('mousedown', (e) => {
    const el = e.target instanceof Element ? e.target.closest('[data-weft-drag-region]') : null;
    if (!el || e.button !== 0) return;
    const w = current.window;
    if (e.detail === 2) w.q('internal_toggle_maximize').catch(() => {});
    else w.q('start_dragging').catch(() => {});
  });

  const api = Object.freeze({
    app, core, dpi, event, image, menu, mocks, path, tray, webview, webviewWindow, window: window_,
  });
  Object.defineProperty(window, 'weft', { value: api, enumerable: false, configurable: false, writable: false });
})();
