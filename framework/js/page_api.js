// The page API object (its global's name is filled in at build time): the framework's operations
// for page code, top frame only.
(() => {
  if (window.top !== window || window['@WEFT_PAGE_API@']) return;
  const bridge = window['@WEFT_BRIDGE@'];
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
    // Application-level events; answers the function that removes the listener.
    registerListener: async (event, handler) => {
      const id = bridge.addListener(handler);
      try {
        await plugin('app', 'register_listener', { event, handler: id });
      } catch (e) {
        bridge.removeListener(id);
        throw e;
      }
      return () => {
        bridge.removeListener(id);
        return plugin('app', 'remove_listener', { event, handler: id });
      };
    },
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

  // Resources: images, menus and their items, tray icons. Each object holds its native id; close()
  // gives the id up (images, menus and items also go with the document that made them).
  class Resource {
    constructor(rid) { this.rid = rid; }
    close() { return plugin('resources', 'close', { rid: this.rid }); }
  }
  // A click handler as a listener id of this document; native names it when the item is clicked.
  const listenerFor = (fn) => (typeof fn === 'function' ? bridge.addListener((e) => fn(e.payload)) : null);
  const withListener = async (fn, call) => {
    const handler = listenerFor(fn);
    try {
      return await call(handler);
    } catch (e) {
      if (handler !== null) bridge.removeListener(handler);
      throw e;
    }
  };

  const toBytes = (data) => {
    if (data instanceof ArrayBuffer) return Array.from(new Uint8Array(data));
    if (ArrayBuffer.isView(data)) return Array.from(new Uint8Array(data.buffer, data.byteOffset, data.byteLength));
    return Array.from(data);
  };
  class Image extends Resource {
    static async new(rgba, width, height) { return new Image(await plugin('image', 'new', { rgba: toBytes(rgba), width, height })); }
    static async fromBytes(bytes) { return new Image(await plugin('image', 'from_bytes', { bytes: toBytes(bytes) })); }
    static async fromPath(path) { return new Image(await plugin('image', 'from_path', { path })); }
    async rgba() { return new Uint8Array(await plugin('image', 'rgba', { rid: this.rid })); }
    size() { return plugin('image', 'size', { rid: this.rid }); }
  }
  // An icon: an Image, an image id, or {rgba, width, height}.
  const imageArg = (i) => {
    if (i === null || i === undefined) return null;
    if (i instanceof Image) return i.rid;
    if (typeof i === 'number') return i;
    return { rgba: toBytes(i.rgba), width: i.width, height: i.height };
  };
  const labelOf = (w) => (w === undefined || w === null ? null : typeof w === 'string' ? w : w.label);

  class MenuItemBase extends Resource {
    constructor(rid, id, kind) { super(rid); this.id = id; this.kind = kind; }
    m(cmd, extra = {}) { return plugin('menu', cmd, { rid: this.rid, ...extra }); }
    text() { return this.m('text'); }
    setText(text) { return this.m('set_text', { text }); }
    isEnabled() { return this.m('is_enabled'); }
    setEnabled(enabled) { return this.m('set_enabled', { enabled }); }
    setAccelerator(accelerator) { return this.m('set_accelerator', { accelerator: accelerator ?? null }); }
  }
  const make = (kind, options = {}) => {
    const { action, icon, items, ...rest } = options;
    return withListener(action, async (handler) => {
      const opts = { ...rest };
      if (icon !== undefined) opts.icon = imageArg(icon);
      if (items !== undefined) opts.items = (await itemList(items)).map((i) => i.rid);
      return itemFrom(await plugin('menu', 'new', { kind, options: opts, handler }));
    });
  };
  // Items given as objects or options: {item} is predefined, {items} a submenu, {checked} a check
  // item, {icon} an icon item, anything else a plain item.
  const itemList = (items) => Promise.all((Array.isArray(items) ? items : [items]).map((i) => {
    if (i instanceof MenuItemBase) return i;
    if ('item' in i) return make('Predefined', i);
    if ('items' in i) return make('Submenu', i);
    if ('checked' in i) return make('Check', i);
    if ('icon' in i) return make('Icon', i);
    return make('MenuItem', i);
  }));
  class MenuItem extends MenuItemBase {
    static new(options) { return make('MenuItem', options); }
  }
  class CheckMenuItem extends MenuItemBase {
    static new(options) { return make('Check', options); }
    isChecked() { return this.m('is_checked'); }
    setChecked(checked) { return this.m('set_checked', { checked }); }
  }
  class IconMenuItem extends MenuItemBase {
    static new(options) { return make('Icon', options); }
    setIcon(icon) { return this.m('set_icon', { icon: imageArg(icon) }); }
  }
  class PredefinedMenuItem extends MenuItemBase {
    static new(options) { return make('Predefined', options); }
  }
  // What menus and submenus share: their items.
  const holdsItems = (Base) => class extends Base {
    async append(items) { return this.m('append', { items: (await itemList(items)).map((i) => i.rid) }); }
    async prepend(items) { return this.m('prepend', { items: (await itemList(items)).map((i) => i.rid) }); }
    async insert(items, position) { return this.m('insert', { items: (await itemList(items)).map((i) => i.rid), position }); }
    remove(item) { return this.m('remove', { item: item.rid }); }
    async removeAt(position) { const d = await this.m('remove_at', { position }); return d ? itemFrom(d) : null; }
    async items() { return (await this.m('items')).map(itemFrom); }
    async get(id) { const d = await this.m('get', { id }); return d ? itemFrom(d) : null; }
    popup(at, window) { return this.m('popup', { at: at ? { x: at.x, y: at.y } : null, window: labelOf(window) }); }
  };
  class Submenu extends holdsItems(MenuItemBase) {
    static new(options) { return make('Submenu', options); }
  }
  class Menu extends holdsItems(MenuItemBase) {
    static new(options) { return make('Menu', options); }
    static async default() { return itemFrom(await plugin('menu', 'create_default')); }
    setAsWindowMenu(window) { return this.m('set_as_window_menu', { window: labelOf(window) }); }
    setAsAppMenu() { return this.m('set_as_app_menu'); }
    setAsWindowsMenuForNSApp() { return this.m('set_as_windows_menu_for_nsapp'); }
    setAsHelpMenuForNSApp() { return this.m('set_as_help_menu_for_nsapp'); }
  }
  const kinds = { Menu, Submenu, MenuItem, Check: CheckMenuItem, Icon: IconMenuItem, Predefined: PredefinedMenuItem };
  const itemFrom = (d) => new (kinds[d.kind] || MenuItem)(d.rid, d.id, d.kind);

  class TrayIcon extends Resource {
    constructor(rid, id) { super(rid); this.id = id; }
    // options: id, icon, menu, title, tooltip, menuOnLeftClick, tempDirPath, and action(event) for clicks.
    static new(options = {}) {
      const { action, icon, menu, ...rest } = options;
      return withListener(action, async (handler) => {
        const opts = { ...rest };
        if (icon !== undefined) opts.icon = imageArg(icon);
        if (menu !== undefined && menu !== null) opts.menu = menu.rid ?? menu;
        const d = await plugin('tray', 'new', { options: opts, handler });
        return new TrayIcon(d.rid, d.id);
      });
    }
    static async getById(id) { const d = await plugin('tray', 'get_by_id', { id }); return d ? new TrayIcon(d.rid, d.id) : null; }
    static removeById(id) { return plugin('tray', 'remove_by_id', { id }); }
    t(cmd, extra = {}) { return plugin('tray', cmd, { rid: this.rid, ...extra }); }
    setIcon(icon) { return this.t('set_icon', { icon: imageArg(icon) }); }
    setMenu(menu) { return this.t('set_menu', { menu: menu ? menu.rid ?? menu : null }); }
    setTooltip(tooltip) { return this.t('set_tooltip', { tooltip: tooltip ?? null }); }
    setTitle(title) { return this.t('set_title', { title: title ?? null }); }
    setVisible(visible) { return this.t('set_visible', { visible }); }
    setTempDirPath(path) { return this.t('set_temp_dir_path', { path: path ?? null }); }
    setIconAsTemplate(asTemplate) { return this.t('set_icon_as_template', { asTemplate }); }
    setIconWithAsTemplate(icon, asTemplate) { return this.t('set_icon_with_as_template', { icon: imageArg(icon), asTemplate }); }
    setShowMenuOnLeftClick(onLeft) { return this.t('set_show_menu_on_left_click', { onLeft }); }
  }

  const image = Object.freeze({ Image });
  const menu = Object.freeze({ Menu, Submenu, MenuItem, CheckMenuItem, IconMenuItem, PredefinedMenuItem });
  const tray = Object.freeze({ TrayIcon });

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
  Object.defineProperty(window, '@WEFT_PAGE_API@', { value: api, enumerable: false, configurable: false, writable: false });
})();
