// The receipt modules (the receipt document, its rendering and its QR code), shared by the checkout, the kiosk
// and the service desk. They hold no screens of their own.
export {};
