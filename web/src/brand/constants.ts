export const appVersion: string = import.meta.env.VITE_APP_VERSION;
export const buildCommit: string = import.meta.env.VITE_BUILD_COMMIT ?? "0000000";
export const makerSite: string = import.meta.env.VITE_MAKER_SITE ?? "https://bexona.studio";
export const helpPageUrl = `${makerSite}/tavimore/help`;
